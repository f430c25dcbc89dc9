#!/usr/bin/python3
"""Runs a test program with a small file system of its own: a tmpfs of SIZE KiB mounted in a
mount namespace of a user namespace (no privilege needed where the kernel allows them) on a fresh
folder, which the program finds in LUMTREX_TEST_SMALL_DISK and fills as a test needs (a full disk,
a disk with a little room left). Exits 77 (skipped) where no user namespace can be made.

    SmallDisk.py SIZE_KIB PROGRAM [ARGS...]
"""
import os
import shutil
import subprocess
import sys
import tempfile


def command(kib, folder, program_and_args, user=None):
    """The command that runs `program_and_args` with a tmpfs of `kib` KiB on `folder` (its path in
    LUMTREX_TEST_SMALL_DISK); None, saying why, where no user namespace can be made (by `user`, a
    pwd entry, when given)."""
    rights = dict(user=user.pw_uid, group=user.pw_gid, extra_groups=[]) if user else {}
    probe = subprocess.run(["unshare", "--user", "--map-root-user", "--mount", "true"], capture_output=True, **rights)
    if probe.returncode != 0:
        print("SmallDisk.py: no user namespace here (%s); skipped" % probe.stderr.decode(errors="replace").strip())
        return None
    script = ('mount -t tmpfs -o size=%dk,mode=0755 tmpfs "$0" || exit 1; '
              'LUMTREX_TEST_SMALL_DISK="$0" exec "$@"' % kib)
    return ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", script, folder, *program_and_args]


if __name__ == "__main__":
    folder = tempfile.mkdtemp(prefix="small-disk-")
    try:
        run = command(int(sys.argv[1]), folder, sys.argv[2:])
        sys.exit(77 if run is None else subprocess.run(run).returncode)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
