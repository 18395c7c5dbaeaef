#!/usr/bin/python3
# Draws the about window's picture (resources/about.jpg, 215 x 206): a dish under a night sky
# that sends notes instead of waves. Run with Debian's python3 (python3-pil).
import math
import os
from PIL import Image, ImageDraw

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "resources", "about.jpg")

w, h = 215, 206
img = Image.new("RGB", (w, h))
px = img.load()
for x in range(w):
    for y in range(h):
        glow = math.exp(-((x - 150) ** 2 + (y - 60) ** 2) / 4000.0)
        t = y / h
        px[x, y] = (int(12 + 25 * t + 80 * glow), int(18 + 35 * t + 60 * glow), int(70 + 60 * (1 - t) + 70 * glow))
d = ImageDraw.Draw(img)
for i in range(45):  # fixed stars, so every run gives the same picture
    d.point(((i * 97) % w, (i * 41) % (h - 60)), fill=(210, 215, 255))
# the ground and the dish on its post
d.polygon([(0, 180), (70, 168), (150, 174), (215, 165), (215, 206), (0, 206)], fill=(20, 28, 40))
cx, cy, r = 70, 125, 42
d.line([cx, cy + 10, cx - 6, 176], fill=(200, 200, 210), width=5)
d.pieslice([cx - r, cy - r, cx + r, cy + r], 100, 280, fill=(225, 228, 235))
d.line([cx, cy, cx + 38, cy - 22], fill=(225, 228, 235), width=3)
d.ellipse([cx + 34, cy - 27, cx + 44, cy - 17], fill=(240, 200, 90))


def note(x, y, s, colour):
    d.ellipse([x, y, x + s * 1.4, y + s], fill=colour)
    d.line([x + s * 1.3, y + s * 0.5, x + s * 1.3, y - s * 2.4], fill=colour, width=2)
    d.line([x + s * 1.3, y - s * 2.4, x + s * 2.4, y - s * 1.7], fill=colour, width=2)


for k, (x, y, s) in enumerate([(122, 92, 7), (148, 62, 8), (176, 34, 9)]):
    note(x, y, s, (250, 230 - 20 * k, 140 + 30 * k))
img.save(out, "JPEG", quality=88, progressive=True)
print(out)
