"""Checks the program's icon as installed in an icon theme's folder (`<icons>/hicolor/<n>x<n>/apps/
<name>.png`), as desktops look it up by the name their entry gives: PNG files in the usual sizes
from 16 to 256 pixels, each as large as its folder says, read by gdk-pixbuf (the loader of GTK
desktops, through gdk-pixbuf-thumbnailer) and by PIL alike, and each the picture of the window's
icon (icon.ico): the sizes icon.ico holds are its images pixel for pixel, the others scaled to 16
pixels look like its 16-pixel image."""
import glob
import os
import re
import shutil
import subprocess

from PIL import Image, ImageChops, ImageStat

USUAL_SIZES = {16, 24, 32, 48, 64, 128, 256}


def ico_images(ico):
    """The images of an ICO file by their size, as RGBA."""
    images = {}
    with Image.open(ico) as image:
        for size in sorted(image.info.get("sizes", ())):
            image.size = size
            image.load()
            images[size[0]] = image.convert("RGBA")
    return images


def check_theme_icons(icons, name, ico, check, work):
    """Checks the icon `name` in the icon folder `icons` against `ico`; `check(ok, what)` records a
    failure, `work` is a folder for the loader's output."""
    found = {}
    for path in glob.glob(os.path.join(icons, "hicolor", "*", "apps", name + ".png")):
        m = re.fullmatch(r"(\d+)x(\d+)", os.path.basename(os.path.dirname(os.path.dirname(path))))
        check(m is not None and m.group(1) == m.group(2), "a square size folder: " + path)
        if m:
            found[int(m.group(1))] = path
    check(USUAL_SIZES <= set(found) and min(found, default=0) == 16 and max(found, default=0) == 256,
          "icons of %s in the usual sizes from 16 to 256 pixels: %s" % (name, sorted(found)))
    window = ico_images(ico)
    check(set(window) == {16, 32, 48}, "the window's icon has its three images: %s" % sorted(window))
    thumbnailer = shutil.which("gdk-pixbuf-thumbnailer")
    check(thumbnailer is not None, "gdk-pixbuf-thumbnailer installed (libgdk-pixbuf2.0-bin)")
    for size, path in sorted(found.items()):
        with Image.open(path) as image:
            check(image.format == "PNG" and image.size == (size, size),
                  "%s: a PNG of %d pixels, not %s %s" % (path, size, image.format, image.size))
            picture = image.convert("RGBA")
        if thumbnailer:
            out = os.path.join(work, "gdk-%d.png" % size)
            loaded = subprocess.run([thumbnailer, "-s", str(size), path, out], stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT)
            check(loaded.returncode == 0 and os.path.exists(out),
                  "gdk-pixbuf reads %s: %s" % (path, loaded.stdout.decode("utf-8", "replace")))
            if os.path.exists(out):
                with Image.open(out) as seen:
                    seen = seen.convert("RGBA")
                check(seen.size == (size, size) and max(ImageStat.Stat(ImageChops.difference(seen, picture)).mean) < 2,
                      "%s: gdk-pixbuf sees the picture PIL sees" % path)
        if size in window:
            check(picture.tobytes() == window[size].tobytes(), "%s: the image of icon.ico" % path)
        if 16 in window:
            small = picture.resize((16, 16), Image.Resampling.BOX)
            difference = max(ImageStat.Stat(ImageChops.difference(small, window[16])).mean)
            check(difference < 24, "%s: the window's icon's picture (%.1f from its 16 pixels)" % (path, difference))
    return found
