# cmake -DFROM=file -DTO=file -P crlf.cmake: FROM's text with every line
# ending in CR LF, as Windows' Notepad (before Windows 10 1809) needs it.
file(READ "${FROM}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${TO}" "${text}")
