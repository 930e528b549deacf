#!/usr/bin/env python3
"""Watches a real settings save through strace and checks that it is durable: the new file is
synced before it is renamed over the old one, and the folder is synced after the rename, so a
power cut can leave the old file or the new one, never an empty one."""
import os
import re
import subprocess
import sys
import tempfile

strace, test_binary, test_filter = sys.argv[1:4]

with tempfile.NamedTemporaryFile("r", suffix=".strace") as log:
    run = subprocess.run(
        [strace, "-f", "-qq", "-e", "trace=openat,fsync,fdatasync,close,rename,renameat,renameat2",
         "-o", log.name, test_binary, f"--gtest_filter={test_filter}"],
        stdout=subprocess.DEVNULL, timeout=60,
        # LeakSanitizer cannot run under ptrace; the sanitizer builds trace with it off.
        env={**os.environ, "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"})
    if run.returncode != 0:
        sys.exit(f"the save test itself failed ({run.returncode})")
    calls = [re.sub(r"^\d+\s+", "", line.strip()) for line in log]

open_re = re.compile(r'openat\(AT_FDCWD, "([^"]+)", ([A-Z_|]+).*\) = (\d+)$')
sync_re = re.compile(r"f(?:data)?sync\((\d+)\)\s+= 0$")
rename_re = re.compile(r'rename(?:at2?)?\((?:AT_FDCWD, )?"([^"]+)", (?:AT_FDCWD, )?"([^"]+)".*\) = 0$')

fds = {}            # descriptor -> (path, flags) while open
synced_paths = []   # in the order they were synced, with the index of the call
renames = []
for index, call in enumerate(calls):
    if m := open_re.match(call):
        fds[m.group(3)] = (m.group(1), m.group(2))
    elif m := sync_re.match(call):
        path, flags = fds.get(m.group(1), ("?", ""))
        synced_paths.append((index, path, "O_DIRECTORY" in flags))
    elif m := rename_re.match(call):
        renames.append((index, m.group(1), m.group(2)))
    elif call.startswith("close("):
        fds.pop(call[6:call.index(")")], None)

temp_renames = [r for r in renames if r[1].endswith(".tmp")]
if not temp_renames:
    sys.exit("no temporary file was renamed over the settings file:\n" + "\n".join(calls))
for at, temp, target in temp_renames:
    folder = target.rsplit("/", 1)[0]
    if not any(i < at and path == temp for i, path, _ in synced_paths):
        sys.exit(f"{temp} was renamed before it was synced")
    if not any(i > at and is_dir and path == folder for i, path, is_dir in synced_paths):
        sys.exit(f"the folder {folder} was not synced after the rename")
print(f"durable: {len(temp_renames)} save(s) synced the file, renamed it and synced the folder")
