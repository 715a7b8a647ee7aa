"""The three notice lines rilomain shows for a damaged game file, read from its source."""
import os
import re

_src = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "maint", "game_file.h")).read()
NOTICE = re.findall(r'^\s+"(.*)",$', _src.split("ContactNotice")[1].split("};")[0], re.M)
