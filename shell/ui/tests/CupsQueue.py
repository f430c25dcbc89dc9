#!/usr/bin/python3
"""Runs a test program beside a CUPS server of its own: cupsd in a temporary folder, listening
on a socket there, with one queue that writes every job it is sent into a file, unchanged (a
PDF from Qt's printing). The program finds the server through CUPS_SERVER and the queue and
its file through LUMTREX_TEST_PRINTER_QUEUE and LUMTREX_TEST_PRINTER_OUTPUT; the queue is the
server's default printer. The server is stopped afterwards. Exits 77 (skipped) when cupsd or
lpadmin is not installed (scripts/dev installs cups-daemon and cups-client) or the server
cannot be started here.

    CupsQueue.py PROGRAM [ARGS...]
"""
import os
import shutil
import subprocess
import sys
import tempfile

from XProgram import ProgramWatch

QUEUE = "LumtrexTestQueue"
cupsd, lpadmin = shutil.which("cupsd") or "/usr/sbin/cupsd", shutil.which("lpadmin") or "/usr/sbin/lpadmin"
if not (os.access(cupsd, os.X_OK) and os.access(lpadmin, os.X_OK)):
    print("CupsQueue.py: cupsd or lpadmin missing; skipped")
    sys.exit(77)

PPD = """*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "LUMTREX.PPD"
*Manufacturer: "Lumtrex"
*Product: "(PDF file)"
*ModelName: "Lumtrex PDF file"
*ShortNickName: "Lumtrex PDF file"
*NickName: "Lumtrex PDF file"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/pdf application/vnd.cups-pdf 0 %(filter)s"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "0 0 595 842"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*DefaultResolution: 600dpi
"""

root = tempfile.mkdtemp(prefix="lumtrex-cups-")
server = None
try:
    os.chmod(root, 0o755)
    for sub in ("spool/tmp", "cache", "state", "log", "filter", "out"):
        os.makedirs(os.path.join(root, sub))
    os.chmod(os.path.join(root, "out"), 0o777)  # the spooler's user writes the jobs there
    socket = os.path.join(root, "cups.sock")
    with open(os.path.join(root, "cupsd.conf"), "w") as f:
        f.write("Listen %s\nLogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n" % socket)
    with open(os.path.join(root, "cups-files.conf"), "w") as f:
        f.write("ServerRoot %(r)s\nRequestRoot %(r)s/spool\nTempDir %(r)s/spool/tmp\nCacheDir %(r)s/cache\n"
                "StateDir %(r)s/state\nAccessLog %(r)s/log/access_log\nErrorLog %(r)s/log/error_log\n"
                "PageLog %(r)s/log/page_log\nFileDevice Yes\n" % {"r": root})
    # The queue's one filter hands the PDF on unchanged.
    passthrough = os.path.join(root, "filter", "pdf-as-is")
    with open(passthrough, "w") as f:
        f.write('#!/bin/sh\nif [ -n "$6" ]; then exec cat "$6"; else exec cat; fi\n')
    os.chmod(passthrough, 0o755)
    with open(os.path.join(root, "queue.ppd"), "w") as f:
        f.write(PPD % {"filter": passthrough})
    env = dict(os.environ, CUPS_SERVER=socket)
    server = subprocess.Popen([cupsd, "-f", "-c", os.path.join(root, "cupsd.conf"),
                               "-s", os.path.join(root, "cups-files.conf")],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Waited for as long as the server works towards it; one that ends or stops working
    # without its socket cannot run here.
    class NotStarted(Exception):
        pass

    def not_started(text):
        raise NotStarted(text)

    try:
        ProgramWatch(server, not_started).until(lambda: os.path.exists(socket), "the server's socket")
    except NotStarted as e:
        print("CupsQueue.py:", e)
    output = os.path.join(root, "out", "job.pdf")
    added = server.poll() is None and os.path.exists(socket) and subprocess.run(
        [lpadmin, "-p", QUEUE, "-E", "-v", "file://" + output, "-P", os.path.join(root, "queue.ppd")],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    if not added or subprocess.run([lpadmin, "-d", QUEUE], env=env).returncode != 0:
        log = os.path.join(root, "log", "error_log")
        print("CupsQueue.py: the CUPS server did not start here; skipped")
        if os.path.exists(log):
            print(open(log, errors="replace").read()[-2000:])
        sys.exit(77)
    env["LUMTREX_TEST_PRINTER_QUEUE"] = QUEUE
    env["LUMTREX_TEST_PRINTER_OUTPUT"] = output
    sys.exit(subprocess.run(sys.argv[1:], env=env).returncode)
finally:
    if server is not None and server.poll() is None:
        server.terminate()
        try:
            server.wait(10)
        except subprocess.TimeoutExpired:
            server.kill()
    shutil.rmtree(root, ignore_errors=True)
