; Collect waiting mail (a lower-case name, offered as MAIL).
