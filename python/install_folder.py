"""The folder, relative to PREFIX, where this python3 finds packages installed
under PREFIX.

    install_folder.py PREFIX

Debian's python3 looks in /usr/lib/python3/dist-packages for the system's
packages and in /usr/local/lib/python3.X/dist-packages for those installed
locally (its default scheme); elsewhere the scheme of the prefix is used
(PREFIX/lib/python3.X/site-packages, a folder for PYTHONPATH).
"""

import os
import sys
import sysconfig


def folder(prefix):
    prefix = os.path.normpath(prefix)
    schemes = sysconfig.get_scheme_names()
    if "deb_system" in schemes and prefix == os.path.normpath(sys.base_prefix):
        return sysconfig.get_path("platlib", "deb_system")
    default = os.path.normpath(sysconfig.get_path("platlib"))
    if default.startswith(prefix + os.sep) and prefix != os.path.normpath(sys.base_prefix):
        return default
    return sysconfig.get_path("platlib", "posix_prefix", vars={"base": prefix, "platbase": prefix})


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: install_folder.py PREFIX")
    print(os.path.relpath(folder(sys.argv[1]), os.path.normpath(sys.argv[1])))
