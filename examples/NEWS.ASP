; Fetch the news bulletins.
