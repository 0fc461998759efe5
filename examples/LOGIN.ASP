; Log in and wait for the main menu.
