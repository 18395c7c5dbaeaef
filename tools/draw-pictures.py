#!/usr/bin/python3
# Draws the main window's banner (resources/banner.jpg), the program icon
# (resources/corvane.png) and the same icon for the desktop's icon theme at 48, 128 and 256
# pixels and as SVG (resources/icons/hicolor/). Run with Debian's python3 (python3-pil):
# tools/draw-pictures.py
import math
import os
from PIL import Image, ImageDraw, ImageFont

here = os.path.dirname(os.path.abspath(__file__))
res = os.path.join(here, "..", "resources")
fonts = "/usr/share/fonts/truetype/dejavu/"


def dish(draw, cx, cy, r, colour, width, thin=None):
    # a satellite dish: the bowl, the arm and the feed, then three waves towards the sky
    thin = thin or max(1, width - 1)
    draw.arc([cx - r, cy - r, cx + r, cy + r], 110, 290, fill=colour, width=width)
    draw.line([cx - r * 0.34, cy + r * 0.94, cx + r * 0.34, cy - r * 0.94], fill=colour, width=width)
    fx, fy = cx + r * 0.75, cy - r * 0.05
    draw.line([cx, cy, fx, fy], fill=colour, width=thin)
    draw.ellipse([fx - width, fy - width, fx + width, fy + width], fill=colour)
    for k in range(1, 4):
        rr = r * 0.35 * k
        draw.arc([fx - rr, fy - rr, fx + rr, fy + rr], 300, 350, fill=colour, width=thin)


def banner():
    w, h = 801, 89
    img = Image.new("RGB", (w, h))
    px = img.load()
    for x in range(w):
        for y in range(h):
            t = x / w
            glow = math.exp(-((x - 640) ** 2 + (y - 30) ** 2) / 9000.0)
            px[x, y] = (int(10 + 30 * t + 90 * glow), int(20 + 40 * t + 60 * glow), int(60 + 90 * (1 - t) + 80 * glow))
    d = ImageDraw.Draw(img)
    for i in range(60):  # a scatter of stars, fixed so the picture is the same every run
        sx, sy = (i * 137) % w, (i * 53) % h
        d.point((sx, sy), fill=(200, 210, 255))
    dish(d, 52, 46, 30, (235, 235, 240), 4)
    d.text((104, 10), "Corvane", font=ImageFont.truetype(fonts + "DejaVuSans-Bold.ttf", 40), fill=(245, 245, 250))
    d.text((108, 60), "Your Enigma2 receiver, managed over the home network",
           font=ImageFont.truetype(fonts + "DejaVuSans.ttf", 14), fill=(200, 210, 235))
    img.save(os.path.join(res, "banner.jpg"), quality=90)


def icon():
    img = Image.new("RGBA", (64, 64), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([2, 2, 61, 61], 12, fill=(128, 0, 0, 255))
    dish(d, 28, 34, 20, (240, 240, 240), 4)
    img.save(os.path.join(res, "corvane.png"))


def theme_icon(size):
    # The 64-pixel drawing scaled up, drawn four times larger and reduced for smooth edges.
    big = size * 4
    s = big / 64
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([2 * s, 2 * s, 62 * s - 1, 62 * s - 1], round(12 * s), fill=(128, 0, 0, 255))
    dish(d, 28 * s, 34 * s, 20 * s, (240, 240, 240), round(4 * s), round(3 * s))
    folder = os.path.join(res, "icons", "hicolor", "%dx%d" % (size, size), "apps")
    os.makedirs(folder, exist_ok=True)
    img.resize((size, size), Image.LANCZOS).save(os.path.join(folder, "org.example.corvane.png"))


def scalable_icon():
    # The 64-pixel drawing as SVG. PIL strokes an arc inside its box and a line about its
    # middle, and counts angles clockwise from three o'clock, as SVG does with y pointing down.
    def arc(cx, cy, r, start, end, width):
        rr = r - width / 2
        a, b = math.radians(start), math.radians(end)
        return ('<path d="M %.2f %.2f A %.2f %.2f 0 0 1 %.2f %.2f" stroke-width="%g"/>'
                % (cx + rr * math.cos(a), cy + rr * math.sin(a), rr, rr,
                   cx + rr * math.cos(b), cy + rr * math.sin(b), width))

    def line(x1, y1, x2, y2, width):
        return '<line x1="%.2f" y1="%.2f" x2="%.2f" y2="%.2f" stroke-width="%g"/>' % (x1, y1, x2, y2, width)

    cx, cy, r, width, thin = 28, 34, 20, 4, 3
    fx, fy = cx + r * 0.75, cy - r * 0.05
    shapes = [arc(cx, cy, r, 110, 290, width),
              line(cx - r * 0.34, cy + r * 0.94, cx + r * 0.34, cy - r * 0.94, width),
              line(cx, cy, fx, fy, thin)]
    shapes += [arc(fx, fy, r * 0.35 * k, 300, 350, thin) for k in range(1, 4)]
    svg = ['<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">',
           '  <rect x="2" y="2" width="60" height="60" rx="12" fill="#800000"/>',
           '  <g fill="none" stroke="#f0f0f0">']
    svg += ['    ' + shape for shape in shapes]
    svg += ['  </g>',
            '  <circle cx="%.2f" cy="%.2f" r="%g" fill="#f0f0f0"/>' % (fx, fy, width),
            '</svg>', '']
    folder = os.path.join(res, "icons", "hicolor", "scalable", "apps")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "org.example.corvane.svg"), "w") as f:
        f.write("\n".join(svg))


banner()
icon()
for size in (48, 128, 256):
    theme_icon(size)
scalable_icon()
