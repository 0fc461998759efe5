; Fetch the newest files.
