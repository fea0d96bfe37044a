#!/usr/bin/python3
"""Draws every picture of tarn.exe and update.exe and writes the resource scripts that embed them.

Run with Debian's python3 (python3-pil) and the WenQuanYi Micro Hei font installed
(scripts/artwork.sh installs both):  /usr/bin/python3 scripts/artwork.py

Output, all committed so that building needs neither Python nor the font:
  apps/tarn/art/**/*.png|gif, apps/tarn/art/nimbo.ico, apps/tarn/artwork.rc, shell/win32/tarn_artwork.h
  apps/update/art/**/*.png, apps/update/artwork.rc, updater/win32/update_artwork.h
The ids live beside the fronts that show the pictures, so those never reach up into apps/.
Every picture is drawn in one set per display scale (SCALES): 96 DPI in art/, the others in
art/125, art/150 and art/200, each drawn at that size rather than stretched, so a scaled screen
gets sharp edges and text. Set k's copy of a picture has the id of the 96-DPI one plus
k * SET_STRIDE (toolkit/artwork_set.h picks the set for a window's DPI).
The pictures are drawn at four times their size and scaled down, so edges are smooth. The
output is the same for the same Pillow and font versions.
"""
import math
import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONT_PATHS = ["/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"]
SS = 4  # supersampling factor
# The display scales that get a set of their own (percent of 96 DPI), in set order, and the id
# distance between two sets; toolkit/artwork_set.h holds the same two facts.
SCALES = [100, 125, 150, 200]
SET_STRIDE = 1000
SCALE = 1.0  # the scale of the set being drawn

# One palette for the whole product: a deep night-blue body, one cyan accent (the frame's
# default skin colour), white text and one colour per channel category.
NIGHT = (18, 27, 40)
NIGHT_2 = (28, 41, 60)
NIGHT_3 = (43, 61, 86)
CYAN = (14, 179, 210)
CYAN_LIGHT = (94, 214, 236)
WHITE = (255, 255, 255)
MUTED = (150, 170, 190)
RED = (232, 72, 85)
CATEGORY = {
    "music": (233, 84, 107),
    "video": (245, 150, 40),
    "shopping": (104, 190, 60),
    "life": (74, 144, 226),
}


def font(px):
    for path in FONT_PATHS:
        if os.path.exists(path):
            return ImageFont.truetype(path, px)
    sys.exit("artwork.py: the WenQuanYi Micro Hei font is missing (apt-get install fonts-wqy-microhei)")


def scaled(length):
    """A 96-DPI length in the set being drawn, halves rounded up: the rule by which the programs
    size their windows and controls (toolkit/dpi_scale.h), so a picture fills its control."""
    return math.floor(length * SCALE + 0.5)


class Canvas:
    """An RGBA picture drawn at SS times its size at the set's scale; coordinates are given at
    the 96-DPI size, which the final picture has times SCALE."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.k = SS * SCALE
        self.w, self.h = scaled(w), scaled(h)
        self.img = Image.new("RGBA", (self.w * SS, self.h * SS), fill)
        self.d = ImageDraw.Draw(self.img)

    def s(self, *v):
        return [round(x * self.k) for x in v]

    def rect(self, x0, y0, x1, y1, fill=None, outline=None, width=1, radius=0):
        box = self.s(x0, y0, x1, y1)
        if radius:
            self.d.rounded_rectangle(box, radius * self.k, fill=fill, outline=outline, width=round(width * self.k))
        else:
            self.d.rectangle(box, fill=fill, outline=outline, width=round(width * self.k))

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=1):
        self.d.ellipse(self.s(x0, y0, x1, y1), fill=fill, outline=outline, width=round(width * self.k))

    def line(self, points, fill, width=1):
        self.d.line([tuple(self.s(*p)) for p in points], fill=fill, width=round(width * self.k), joint="curve")

    def polygon(self, points, fill):
        self.d.polygon([tuple(self.s(*p)) for p in points], fill=fill)

    def arc(self, box, start, end, fill, width=1):
        self.d.arc(self.s(*box), start, end, fill=fill, width=round(width * self.k))

    def text(self, x, y, s, px, fill=WHITE, anchor="mm", bold=False):
        f = font(round(px * self.k))
        xy = tuple(self.s(x, y))
        if bold:
            self.d.text(xy, s, font=f, fill=fill, anchor=anchor, stroke_width=max(1, round(self.k / 3)), stroke_fill=fill)
        else:
            self.d.text(xy, s, font=f, fill=fill, anchor=anchor)

    def vgradient(self, x0, y0, x1, y1, top, bottom, radius=0):
        """A vertical gradient from `top` to `bottom` (RGBA) inside the box."""
        w, h = round((x1 - x0) * self.k), round((y1 - y0) * self.k)
        grad = Image.new("RGBA", (1, max(h, 1)))
        for y in range(max(h, 1)):
            t = y / max(h - 1, 1)
            grad.putpixel((0, y), tuple(round(top[i] + (bottom[i] - top[i]) * t) for i in range(4)))
        grad = grad.resize((max(w, 1), max(h, 1)))
        mask = Image.new("L", grad.size, 0)
        ImageDraw.Draw(mask).rounded_rectangle([0, 0, w - 1, h - 1], radius * self.k, fill=255)
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        layer.paste(grad, (round(x0 * self.k), round(y0 * self.k)), mask)
        self.img.alpha_composite(layer)

    def shadow(self, x0, y0, x1, y1, radius, blur=2, alpha=110):
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        ImageDraw.Draw(layer).rounded_rectangle(self.s(x0, y0, x1, y1), radius * self.k, fill=(0, 0, 0, alpha))
        self.img.alpha_composite(layer.filter(ImageFilter.GaussianBlur(blur * self.k)))

    def paste(self, other, x, y):
        self.img.alpha_composite(other.img, (round(x * self.k), round(y * self.k)))

    def final(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def rgba(c, a=255):
    return (c[0], c[1], c[2], a)


def lighter(c, amount):
    return tuple(min(255, round(v + (255 - v) * amount)) for v in c[:3])


def darker(c, amount):
    return tuple(round(v * (1 - amount)) for v in c[:3])


# ---- glyphs (drawn in a box at the given centre and size) ----

def glyph(cv, kind, cx, cy, size, colour):
    s = size / 2
    w = max(1.2, size / 10)
    if kind == "note":
        cv.ellipse(cx - s * 0.75, cy + s * 0.25, cx - s * 0.05, cy + s * 0.8, fill=colour)
        cv.ellipse(cx + s * 0.2, cy + s * 0.05, cx + s * 0.9, cy + s * 0.6, fill=colour)
        cv.polygon([(cx - s * 0.2, cy + s * 0.5), (cx - s * 0.05, cy + s * 0.5), (cx - s * 0.05, cy - s * 0.55),
                    (cx + s * 0.9, cy - s * 0.8), (cx + s * 0.9, cy + s * 0.3), (cx + s * 0.75, cy + s * 0.3),
                    (cx + s * 0.75, cy - s * 0.55), (cx - s * 0.05, cy - s * 0.35), (cx - s * 0.05, cy + s * 0.5)],
                   colour)
        cv.rect(cx - s * 0.2, cy - s * 0.55, cx - s * 0.05, cy + s * 0.5, fill=colour)
        cv.rect(cx + s * 0.75, cy - s * 0.8, cx + s * 0.9, cy + s * 0.3, fill=colour)
    elif kind == "film":
        cv.rect(cx - s * 0.9, cy - s * 0.65, cx + s * 0.55, cy + s * 0.65, fill=colour, radius=s * 0.15)
        cv.polygon([(cx + s * 0.5, cy - s * 0.1), (cx + s * 0.95, cy - s * 0.45), (cx + s * 0.95, cy + s * 0.45),
                    (cx + s * 0.5, cy + s * 0.1)], colour)
    elif kind == "bag":
        cv.rect(cx - s * 0.75, cy - s * 0.35, cx + s * 0.75, cy + s * 0.85, fill=colour, radius=s * 0.12)
        cv.arc((cx - s * 0.4, cy - s * 0.85, cx + s * 0.4, cy + s * 0.1), 180, 360, colour, width=w)
    elif kind == "heart":
        cv.ellipse(cx - s * 0.85, cy - s * 0.65, cx + s * 0.05, cy + s * 0.2, fill=colour)
        cv.ellipse(cx - s * 0.05, cy - s * 0.65, cx + s * 0.85, cy + s * 0.2, fill=colour)
        cv.polygon([(cx - s * 0.8, cy - s * 0.05), (cx + s * 0.8, cy - s * 0.05), (cx, cy + s * 0.85)], colour)
    elif kind == "gear":
        for i in range(8):
            a = i * math.pi / 4
            cv.line([(cx + math.cos(a) * s * 0.45, cy + math.sin(a) * s * 0.45),
                     (cx + math.cos(a) * s * 0.9, cy + math.sin(a) * s * 0.9)], colour, width=s * 0.32)
        cv.ellipse(cx - s * 0.65, cy - s * 0.65, cx + s * 0.65, cy + s * 0.65, fill=colour)
        cv.ellipse(cx - s * 0.25, cy - s * 0.25, cx + s * 0.25, cy + s * 0.25, fill=(0, 0, 0, 0))
    elif kind == "person":
        cv.ellipse(cx - s * 0.38, cy - s * 0.85, cx + s * 0.38, cy - s * 0.1, fill=colour)
        cv.rect(cx - s * 0.8, cy + s * 0.05, cx + s * 0.8, cy + s * 0.95, fill=colour, radius=s * 0.45)
    elif kind == "close":
        cv.line([(cx - s * 0.5, cy - s * 0.5), (cx + s * 0.5, cy + s * 0.5)], colour, width=w)
        cv.line([(cx - s * 0.5, cy + s * 0.5), (cx + s * 0.5, cy - s * 0.5)], colour, width=w)
    elif kind == "minus":
        cv.line([(cx - s * 0.5, cy + s * 0.25), (cx + s * 0.5, cy + s * 0.25)], colour, width=w)
    elif kind == "pin":
        cv.polygon([(cx - s * 0.35, cy - s * 0.8), (cx + s * 0.35, cy - s * 0.8), (cx + s * 0.25, cy - s * 0.1),
                    (cx + s * 0.55, cy + s * 0.15), (cx - s * 0.55, cy + s * 0.15), (cx - s * 0.25, cy - s * 0.1)],
                   colour)
        cv.line([(cx, cy + s * 0.15), (cx, cy + s * 0.9)], colour, width=w)
    elif kind == "pinned":
        cv.ellipse(cx - s * 0.35, cy - s * 0.35, cx + s * 0.35, cy + s * 0.35, fill=colour)
        cv.ellipse(cx - s * 0.7, cy - s * 0.7, cx + s * 0.7, cy + s * 0.7, outline=colour, width=w)
    elif kind == "prev":
        cv.polygon([(cx + s * 0.1, cy - s * 0.6), (cx + s * 0.1, cy + s * 0.6), (cx - s * 0.6, cy)], colour)
        cv.polygon([(cx + s * 0.75, cy - s * 0.6), (cx + s * 0.75, cy + s * 0.6), (cx + s * 0.05, cy)], colour)
    elif kind == "next":
        cv.polygon([(cx - s * 0.1, cy - s * 0.6), (cx - s * 0.1, cy + s * 0.6), (cx + s * 0.6, cy)], colour)
        cv.polygon([(cx - s * 0.75, cy - s * 0.6), (cx - s * 0.75, cy + s * 0.6), (cx - s * 0.05, cy)], colour)
    elif kind == "play":
        cv.polygon([(cx - s * 0.4, cy - s * 0.65), (cx - s * 0.4, cy + s * 0.65), (cx + s * 0.6, cy)], colour)
    elif kind == "stop":
        cv.rect(cx - s * 0.5, cy - s * 0.5, cx + s * 0.5, cy + s * 0.5, fill=colour, radius=s * 0.08)
    elif kind == "help":
        cv.text(cx, cy + s * 0.05, "?", size * 0.95, colour, bold=True)
    elif kind == "menu":
        for dy in (-0.45, 0, 0.45):
            cv.line([(cx - s * 0.55, cy + s * dy), (cx + s * 0.55, cy + s * dy)], colour, width=w)
    elif kind == "skin":
        cv.polygon([(cx - s * 0.5, cy + s * 0.3), (cx, cy - s * 0.35), (cx + s * 0.5, cy + s * 0.3)], colour)
    elif kind == "max":
        cv.rect(cx - s * 0.5, cy - s * 0.45, cx + s * 0.5, cy + s * 0.45, outline=colour, width=w)
        cv.line([(cx - s * 0.5, cy - s * 0.3), (cx + s * 0.5, cy - s * 0.3)], colour, width=w)
    elif kind == "restore":
        cv.rect(cx - s * 0.2, cy - s * 0.6, cx + s * 0.6, cy + s * 0.15, outline=colour, width=w)
        cv.rect(cx - s * 0.6, cy - s * 0.2, cx + s * 0.2, cy + s * 0.6, fill=(0, 0, 0, 0), outline=colour, width=w)
    elif kind == "disc":
        cv.ellipse(cx - s, cy - s, cx + s, cy + s, fill=colour)
        for r in (0.8, 0.62):
            cv.ellipse(cx - s * r, cy - s * r, cx + s * r, cy + s * r, outline=rgba(NIGHT, 90), width=max(1, s / 20))
        cv.ellipse(cx - s * 0.32, cy - s * 0.32, cx + s * 0.32, cy + s * 0.32, fill=rgba(CYAN))
        cv.ellipse(cx - s * 0.08, cy - s * 0.08, cx + s * 0.08, cy + s * 0.08, fill=rgba(NIGHT))
    elif kind == "cloud":
        cv.ellipse(cx - s * 0.9, cy - s * 0.1, cx - s * 0.1, cy + s * 0.65, fill=colour)
        cv.ellipse(cx - s * 0.5, cy - s * 0.6, cx + s * 0.35, cy + s * 0.3, fill=colour)
        cv.ellipse(cx + s * 0.05, cy - s * 0.3, cx + s * 0.9, cy + s * 0.6, fill=colour)
        cv.rect(cx - s * 0.5, cy + s * 0.1, cx + s * 0.5, cy + s * 0.65, fill=colour)
    elif kind == "refresh":
        cv.arc((cx - s * 0.7, cy - s * 0.7, cx + s * 0.7, cy + s * 0.7), 200, 340, colour, width=w * 1.4)
        cv.arc((cx - s * 0.7, cy - s * 0.7, cx + s * 0.7, cy + s * 0.7), 20, 160, colour, width=w * 1.4)
        cv.polygon([(cx + s * 0.45, cy - s * 0.55), (cx + s * 0.95, cy - s * 0.55), (cx + s * 0.7, cy - s * 0.05)], colour)
        cv.polygon([(cx - s * 0.45, cy + s * 0.55), (cx - s * 0.95, cy + s * 0.55), (cx - s * 0.7, cy + s * 0.05)], colour)
    elif kind == "outside":
        cv.rect(cx - s * 0.7, cy - s * 0.45, cx + s * 0.45, cy + s * 0.7, outline=colour, width=w, radius=s * 0.1)
        cv.line([(cx - s * 0.1, cy + s * 0.1), (cx + s * 0.8, cy - s * 0.8)], colour, width=w)
        cv.polygon([(cx + s * 0.9, cy - s * 0.9), (cx + s * 0.25, cy - s * 0.9), (cx + s * 0.9, cy - s * 0.25)], colour)
    else:
        raise ValueError(kind)


# ---- pictures ----

def small_button(kind, hover, tint=None):
    """20 x 18 buttons of the bar's top row and player row."""
    cv = Canvas(20, 18)
    if hover:
        cv.rect(1, 1, 19, 17, fill=rgba(tint or CYAN, 200), radius=4)
    glyph(cv, kind, 10, 9, 11, rgba(WHITE, 255 if hover else 215))
    return cv.final()


def tile(colour, hover, size=56, radius=12):
    cv = Canvas(size, size)
    cv.shadow(3, 4, size - 3, size - 1, radius, blur=1.5, alpha=120)
    top, bottom = lighter(colour, 0.25 if hover else 0.12), darker(colour, 0.1 if hover else 0.22)
    cv.vgradient(3, 2, size - 3, size - 4, rgba(top), rgba(bottom), radius=radius - 2)
    cv.vgradient(5, 3, size - 5, size / 2, (255, 255, 255, 70 if hover else 45), (255, 255, 255, 0),
                 radius=radius - 3)
    if hover:
        cv.rect(3, 2, size - 3, size - 4, outline=rgba(WHITE, 230), width=1.5, radius=radius - 2)
    return cv


def category_button(kind, colour, label, hover):
    cv = tile(colour, hover)
    glyph(cv, kind, 28, 23, 22, rgba(WHITE))
    cv.text(28, 43, label, 11, rgba(WHITE), bold=hover)
    return cv.final()


def login_button(hover):
    cv = Canvas(48, 48)
    cv.ellipse(2, 2, 46, 46, fill=rgba(NIGHT_3), outline=rgba(CYAN_LIGHT if hover else CYAN), width=2)
    glyph(cv, "person", 24, 21, 20, rgba(WHITE, 235))
    cv.text(24, 38, "登录", 9, rgba(WHITE), bold=hover)
    return cv.final()


def player_button(hover):
    cv = Canvas(60, 60)
    cv.shadow(6, 7, 54, 55, 24, blur=2)
    glyph(cv, "disc", 30, 29, 46 if hover else 44, rgba((30, 30, 36)))
    if hover:
        cv.ellipse(6, 5, 54, 53, outline=rgba(CYAN_LIGHT), width=1.5)
    return cv.final()


def settings_button(hover):
    cv = Canvas(56, 56)
    glyph(cv, "gear", 28, 24, 22, rgba(CYAN_LIGHT if hover else MUTED))
    cv.text(28, 45, "设置", 10, rgba(WHITE if hover else MUTED))
    return cv.final()


def bar_background():
    cv = Canvas(64, 571)
    cv.vgradient(0, 0, 64, 571, rgba(NIGHT_2), rgba(NIGHT), radius=6)
    cv.rect(0.5, 0.5, 63.5, 570.5, outline=rgba(NIGHT_3), width=1, radius=6)
    cv.vgradient(0, 0, 64, 22, rgba(CYAN, 90), rgba(CYAN, 0))
    for y in (86, 318, 424, 508):
        cv.line([(8, y), (56, y)], rgba(NIGHT_3), width=1)
    cv.vgradient(2, 399, 62, 423, rgba(NIGHT_3, 160), rgba(NIGHT_3, 60), radius=4)
    return cv.final()


def panel_background():
    cv = Canvas(370, 333)
    # The panel hides itself when the mouse passes its right edge strip (x >= 350): the strip
    # must take the mouse, and a layered window's fully transparent pixels do not. A barely
    # visible veil keeps it in the window.
    cv.rect(348, 0, 370, 333, fill=(0, 0, 0, 2))
    cv.shadow(4, 5, 352, 330, 10, blur=3, alpha=130)
    cv.vgradient(2, 2, 350, 328, rgba(NIGHT_2, 245), rgba(NIGHT, 245), radius=10)
    cv.rect(2.5, 2.5, 349.5, 327.5, outline=rgba(NIGHT_3), width=1, radius=10)
    cv.vgradient(2, 2, 350, 42, rgba(CYAN, 110), rgba(CYAN, 0), radius=10)
    cv.rect(12, 40, 340, 41, fill=rgba(CYAN, 160))
    for y in (131, 220):
        cv.line([(20, y), (332, y)], rgba(NIGHT_3), width=1)
    return cv.final()


def popup_background(w, h, question=None, title=None):
    cv = Canvas(w, h)
    cv.vgradient(0, 0, w, h, rgba(NIGHT_2, 248), rgba(NIGHT, 248), radius=8)
    cv.rect(0.5, 0.5, w - 0.5, h - 0.5, outline=rgba(NIGHT_3), width=1, radius=8)
    cv.rect(0, 8, 4, h - 8, fill=rgba(CYAN), radius=2)
    if question:
        cv.text(w / 2, 16, question, 13, rgba(WHITE), bold=True)
    if title:
        cv.text(16, 10, title, 10, rgba(MUTED), anchor="lm")
    return cv.final()


def text_button(w, h, label, hover, colour=CYAN, px=12):
    cv = Canvas(w, h)
    top, bottom = (lighter(colour, 0.2), darker(colour, 0.05)) if hover else (colour, darker(colour, 0.25))
    cv.vgradient(0, 0, w, h, rgba(top), rgba(bottom), radius=h / 2 - 1)
    if hover:
        cv.rect(0.5, 0.5, w - 0.5, h - 0.5, outline=rgba(WHITE, 200), width=1, radius=h / 2 - 1)
    cv.text(w / 2, h / 2, label, px, rgba(WHITE), bold=True)
    return cv.final()


def switch_button(w, h, label, on, hover):
    cv = Canvas(w, h)
    cv.rect(0, 0, w, h, fill=rgba(NIGHT_3 if not hover else lighter(NIGHT_3, 0.1)), radius=h / 2)
    track = (w - 30, 6, w - 6, h - 6)
    cv.rect(*track, fill=rgba(CYAN if on else (90, 100, 115)), radius=(h - 12) / 2)
    knob_x = track[2] - 7 if on else track[0] + 7
    cv.ellipse(knob_x - 6, h / 2 - 6, knob_x + 6, h / 2 + 6, fill=rgba(WHITE))
    cv.text(10, h / 2, label, 12, rgba(WHITE if on or hover else MUTED), anchor="lm")
    return cv.final()


def frame_button(kind, state):
    """A 27 x 19 button of the browser frame's banner, as the frame atlas draws its own."""
    cv = Canvas(27, 19)
    if state in ("hover", "pressed"):
        cv.rect(1, 0, 26, 18, fill=rgba(CYAN if state == "hover" else darker(CYAN, 0.25), 230 if state == "hover" else 255),
                radius=3)
    glyph(cv, kind, 13.5, 9.5, 11, rgba(WHITE, {"normal": 230, "disabled": 90}.get(state, 255)))
    return cv.final()


def toast_background():
    cv = Canvas(350, 38)
    cv.vgradient(0, 0, 350, 38, rgba(NIGHT_2, 235), rgba(NIGHT, 235), radius=6)
    cv.rect(0.5, 0.5, 349.5, 37.5, outline=rgba(CYAN, 180), width=1, radius=6)
    glyph(cv, "cloud", 18, 19, 16, rgba(CYAN))
    return cv.final()


def update_background():
    cv = Canvas(350, 38)
    cv.vgradient(0, 0, 350, 38, rgba(NIGHT_2), rgba(NIGHT), radius=6)
    cv.rect(0.5, 0.5, 349.5, 37.5, outline=rgba(CYAN, 200), width=1, radius=6)
    # The percentage label draws its figure over the left of the badge (from x 9), so the badge
    # keeps that part plain and carries its glyph on the right.
    cv.rect(5, 6, 72, 32, fill=rgba(CYAN, 110), outline=rgba(CYAN), width=1, radius=13)
    glyph(cv, "refresh", 60, 19, 13, rgba(WHITE))
    return cv.final()


def avatar_frame():
    cv = Canvas(52, 52)
    cv.rect(0.75, 0.75, 51.25, 51.25, outline=rgba(CYAN_LIGHT), width=1.5, radius=6)
    cv.rect(2, 2, 50, 50, outline=rgba(WHITE, 120), width=1, radius=5)
    return cv.final()


def default_avatar():
    cv = Canvas(50, 50)
    cv.vgradient(0, 0, 50, 50, rgba((120, 140, 165)), rgba((80, 96, 120)), radius=5)
    glyph(cv, "person", 25, 27, 30, rgba((225, 232, 240)))
    return cv.final()


def channel_button(colour, big, small, hover):
    cv = tile(colour, hover)
    cv.text(28, 25 if small else 28, big, 15 if len(big) <= 2 else 12, rgba(WHITE), bold=True)
    if small:
        cv.text(28, 42, small, 9, rgba(WHITE, 230))
    return cv.final()


def spinner_frames(size, count=12):
    frames = []
    for f in range(count):
        cv = Canvas(size, size)
        c = size / 2
        for i in range(count):
            a = 2 * math.pi * i / count - math.pi / 2
            age = (f - i) % count
            alpha = max(40, 255 - age * 22)
            r_in, r_out = size * 0.22, size * 0.44
            cv.line([(c + math.cos(a) * r_in, c + math.sin(a) * r_in), (c + math.cos(a) * r_out, c + math.sin(a) * r_out)],
                    rgba(CYAN if age else CYAN_LIGHT, alpha), width=size * 0.085)
        frames.append(cv.final())
    return frames


def save_gif(frames, path, delay_ms):
    """GIF with one transparent colour: pixels under half opacity become transparent."""
    out = []
    for im in frames:
        alpha = im.getchannel("A")
        flat = Image.new("RGB", im.size, NIGHT)
        flat.paste(im.convert("RGB"), mask=alpha)
        p = flat.convert("P", palette=Image.ADAPTIVE, colors=255)
        p.paste(255, mask=alpha.point(lambda a: 255 if a < 110 else 0))
        p.info["transparency"] = 255
        out.append(p)
    # The background colour is the transparent one: decoders that restore frames to the background
    # (disposal 2) then clear them instead of filling them with a colour.
    out[0].save(path, save_all=True, append_images=out[1:], duration=delay_ms, loop=0, transparency=255, disposal=2,
                background=255, optimize=False)


def app_icon(size):
    cv = Canvas(size, size)
    cv.vgradient(0, 0, size, size, rgba(CYAN_LIGHT), rgba(darker(CYAN, 0.2)), radius=size * 0.22)
    glyph(cv, "cloud", size / 2, size * 0.52, size * 0.72, rgba(WHITE))
    return cv.final()


def frame_atlas():
    """The frame pieces in the layout the frame expects (240 x 205)."""
    cv = Canvas(240, 205)
    # Banner overlay, stretched over the whole banner: a soft gloss at the top.
    cv.vgradient(0, 0, 150, 30, (255, 255, 255, 46), (255, 255, 255, 0))
    cv.rect(0, 89, 150, 90, fill=(0, 0, 0, 0))
    # Status strip.
    cv.vgradient(180, 0, 200, 26, rgba(NIGHT_2), rgba(NIGHT))
    # Outline: corners and edges, 5 x 5 each, from row 90.
    edge = rgba((70, 80, 95))
    cv.arc((0, 90, 9, 99), 180, 270, edge, width=1)
    cv.rect(5, 90, 10, 91, fill=edge)
    cv.arc((6, 90, 15, 99), 270, 360, edge, width=1)
    cv.rect(15, 90, 16, 95, fill=edge)
    cv.rect(24, 90, 25, 95, fill=edge)
    cv.arc((25, 86, 34, 95), 90, 180, edge, width=1)
    cv.rect(30, 94, 35, 95, fill=edge)
    cv.arc((31, 86, 40, 95), 0, 90, edge, width=1)
    # Tab backgrounds: hovered at (60, 90), pressed or selected at (120, 90).
    cv.rect(61, 91, 119, 144, fill=(255, 255, 255, 40), radius=5)
    cv.rect(121, 91, 179, 144, fill=(255, 255, 255, 80), outline=rgba(CYAN), width=1, radius=5)
    # Frame buttons: columns by identifier, rows normal / hover / pressed.
    columns = [("help", 0), ("skin", 27), ("menu", 54), ("minus", 81), ("max", 108), ("restore", 135), ("close", 162)]
    for row, (y, state) in enumerate([(145, "normal"), (165, "hover"), (185, "pressed")]):
        for kind, x in columns:
            w = 40 if kind == "close" else 27
            if state != "normal":
                colour = RED if kind == "close" else CYAN
                alpha = 230 if state == "hover" else 255
                fill = rgba(colour if state == "hover" else darker(colour, 0.25), alpha)
                cv.rect(x + 1, y, x + w - 1, y + 18, fill=fill, radius=3)
            glyph(cv, kind, x + w / 2, y + 9.5, 11, rgba(WHITE, 230 if state == "normal" else 255))
    return cv.final()


# ---- the channels, as the panels show them ----

MUSIC = [("酷狗", "音乐"), ("一听", "音乐盒"), ("虾米", "音乐盒"), ("QQ", "音乐"), ("ting!", "电台"), ("酷我", "电台"),
         ("酷狗", "电台"), ("虾米", "电台"), ("豆瓣", "电台"), ("音悦", "TV"), ("酷我", "音乐"), ("多米", "音乐")]
VIDEO = [("奇艺", "高清"), ("迅雷", "看看"), ("搜狐", "电影"), ("电影网", ""), ("土豆", "视频"), ("优酷", "视频"),
         ("56", "视频"), ("凤凰", "视频"), ("酷6", "视频"), ("PPTV", "直播")]
SHOPPING = [("导航", "网购"), ("试衣间", ""), ("秒杀", "淘宝"), ("特卖", "淘宝"), ("名店", "淘宝"), ("商城", "淘宝"),
            ("男人", "淘宝"), ("女人", "淘宝"), ("快递", "查询"), ("更多", "敬请期待")]
LIFE = [("新浪", "微博"), ("腾迅", "微博"), ("人人", "网"), ("开心", "网"), ("地图", ""), ("机票", "去哪儿"),
        ("火车", "时刻表"), ("美食", "天下"), ("58", "同城"), ("百度", "")]


def build():
    tarn, update = [], []  # (symbol, file name, picture or writer)

    def png(target, symbol, name, image):
        target.append((symbol, name, image))

    for kind, sym in [("minus", "HIDE"), ("pin", "PIN"), ("close", "CLOSE")]:
        png(tarn, f"BAR_{sym}", f"bar_{sym.lower()}.png", small_button(kind, False))
        png(tarn, f"BAR_{sym}_HOVER", f"bar_{sym.lower()}_hover.png", small_button(kind, True, RED if kind == "close" else None))
    png(tarn, "BAR_PINNED", "bar_pinned.png", small_button("pinned", False))
    png(tarn, "BAR_PINNED_HOVER", "bar_pinned_hover.png", small_button("pinned", True))
    png(tarn, "BAR_BACKGROUND", "bar_background.png", bar_background())
    png(tarn, "BAR_LOGIN", "bar_login.png", login_button(False))
    png(tarn, "BAR_LOGIN_HOVER", "bar_login_hover.png", login_button(True))
    for sym, kind, label in [("MUSIC", "note", "音乐"), ("VIDEO", "film", "视频"), ("SHOPPING", "bag", "购物"),
                             ("LIFE", "heart", "生活")]:
        colour = CATEGORY[sym.lower()]
        png(tarn, f"BAR_{sym}", f"bar_{sym.lower()}.png", category_button(kind, colour, label, False))
        png(tarn, f"BAR_{sym}_HOVER", f"bar_{sym.lower()}_hover.png", category_button(kind, colour, label, True))
    png(tarn, "BAR_PLAYER", "bar_player.png", player_button(False))
    png(tarn, "BAR_PLAYER_HOVER", "bar_player_hover.png", player_button(True))
    for kind, sym in [("prev", "PREVIOUS"), ("next", "NEXT"), ("play", "PLAY"), ("stop", "PLAYING")]:
        png(tarn, f"BAR_{sym}", f"bar_{sym.lower()}.png", small_button(kind, False))
        png(tarn, f"BAR_{sym}_HOVER", f"bar_{sym.lower()}_hover.png", small_button(kind, True))
    png(tarn, "BAR_SETTINGS", "bar_settings.png", settings_button(False))
    png(tarn, "BAR_SETTINGS_HOVER", "bar_settings_hover.png", settings_button(True))
    png(tarn, "PANEL_BACKGROUND", "panel_background.png", panel_background())
    for category, channels in [("MUSIC", MUSIC), ("VIDEO", VIDEO), ("SHOPPING", SHOPPING), ("LIFE", LIFE)]:
        colour = CATEGORY[category.lower()]
        for i, (big, small) in enumerate(channels, 1):
            png(tarn, f"CHANNEL_{category}_{i}", f"channel_{category.lower()}_{i:02d}.png",
                channel_button(colour, big, small, False))
            png(tarn, f"CHANNEL_{category}_{i}_HOVER", f"channel_{category.lower()}_{i:02d}_hover.png",
                channel_button(colour, big, small, True))
    png(tarn, "PROFILE_FRAME", "profile_frame.png", popup_background(350, 65))
    png(tarn, "EXIT_CONFIRM", "exit_confirm.png", popup_background(350, 65, question="确定要退出Nimbo吗？"))
    png(tarn, "EXIT_OK", "exit_ok.png", text_button(50, 25, "确定", False))
    png(tarn, "EXIT_OK_HOVER", "exit_ok_hover.png", text_button(50, 25, "确定", True))
    png(tarn, "EXIT_CANCEL", "exit_cancel.png", text_button(50, 25, "取消", False, colour=(90, 100, 115)))
    png(tarn, "EXIT_CANCEL_HOVER", "exit_cancel_hover.png", text_button(50, 25, "取消", True, colour=(90, 100, 115)))
    png(tarn, "SETTINGS_WINDOW", "settings_window.png", popup_background(350, 95, title="Nimbo 设置"))
    for sym, w, label in [("AUTORUN", 111, "开机启动"), ("NOTICE", 130, "微博消息提醒")]:
        for on in (True, False):
            state = "ON" if on else "OFF"
            png(tarn, f"SETTINGS_{sym}_{state}", f"settings_{sym.lower()}_{state.lower()}.png",
                switch_button(w, 26, label, on, False))
            png(tarn, f"SETTINGS_{sym}_{state}_HOVER", f"settings_{sym.lower()}_{state.lower()}_hover.png",
                switch_button(w, 26, label, on, True))
    png(tarn, "SETTINGS_FOLLOW", "settings_follow.png", text_button(70, 26, "关注我们", False, px=11))
    png(tarn, "SETTINGS_FOLLOW_HOVER", "settings_follow_hover.png", text_button(70, 26, "关注我们", True, px=11))
    png(tarn, "TOAST_WINDOW", "toast_window.png", toast_background())
    png(tarn, "FRAME_ATLAS", "frame_atlas.png", frame_atlas())
    png(tarn, "AVATAR_FRAME", "avatar_frame.png", avatar_frame())
    png(tarn, "DEFAULT_AVATAR", "default_avatar.png", default_avatar())
    tarn.append(("SPINNER", "spinner.gif", ("gif", spinner_frames(40))))
    tarn.append(("SPINNER_LARGE", "spinner_large.gif", ("gif", spinner_frames(70))))
    # ProfileFrame's logout button (40 x 20 at its right end); last, so that the other numbers stay.
    png(tarn, "PROFILE_LOGOUT", "profile_logout.png", text_button(40, 20, "注销", False, colour=(90, 100, 115), px=11))
    png(tarn, "PROFILE_LOGOUT_HOVER", "profile_logout_hover.png", text_button(40, 20, "注销", True, colour=(90, 100, 115), px=11))
    # Do not disturb, channels in the default browser, and the browser frame's "open in my browser".
    for sym, w, label in [("QUIET", 111, "勿扰模式"), ("OUTSIDE", 210, "在我的浏览器中打开频道")]:
        for on in (True, False):
            state = "ON" if on else "OFF"
            for hover in (False, True):
                suffix = "_HOVER" if hover else ""
                png(tarn, f"SETTINGS_{sym}_{state}{suffix}", f"settings_{sym.lower()}_{state.lower()}{suffix.lower()}.png",
                    switch_button(w, 26, label, on, hover))
    for state in ("normal", "hover", "pressed", "disabled"):
        suffix = "" if state == "normal" else "_" + state.upper()
        png(tarn, f"FRAME_OUTSIDE{suffix}", f"frame_outside{suffix.lower()}.png", frame_button("outside", state))
    png(update, "UPDATE_BACKGROUND", "update_background.png", update_background())
    return tarn, update


def set_folder(index):
    """The folder of a set under art/: the 96-DPI set at the top, the others by their percent."""
    return "" if index == 0 else str(SCALES[index])


def write_program(program, sets, first_id, icon, header_path):
    """sets: one build() list per entry of SCALES, the same pictures in the same order."""
    folder = os.path.join(ROOT, "apps", program)
    art = os.path.join(folder, "art")
    os.makedirs(art, exist_ok=True)
    for base, dirs, files in os.walk(art, topdown=False):
        for old in files:
            os.remove(os.path.join(base, old))
        for old in dirs:
            os.rmdir(os.path.join(base, old))
    header = [f"// Resource identifiers of {program}.exe's pictures (RCDATA). Generated by scripts/artwork.py:",
              "// change the script, not this file.", "#pragma once", "",
              f"// Each picture comes in {len(SCALES)} sets, drawn at {', '.join(f'{p} %' for p in SCALES)} of its "
              "96-DPI size;",
              "// set k's copy has the id below + k * IDR_ARTWORK_SET_STRIDE (toolkit/artwork_set.h picks the set).",
              f"#define IDR_ARTWORK_SET_STRIDE {SET_STRIDE}", ""]
    rc = [f"// {program}.exe's pictures. Generated by scripts/artwork.py: change the script, not this file.",
          f'#include "../../{header_path}"', ""]
    if icon:
        header.append("// The program's icon (also the frame's default title icon).")
        header.append("#define IDI_NIMBO 128")
        rc.append('IDI_NIMBO ICON "art/nimbo.ico"')
        sizes = [(16, 16), (24, 24), (32, 32), (48, 48)]
        images = [app_icon(s[0]) for s in sizes]
        images[-1].save(os.path.join(art, "nimbo.ico"), sizes=sizes, append_images=images[:-1])
    for index, pictures in enumerate(sets):
        sub = set_folder(index)
        os.makedirs(os.path.join(art, sub), exist_ok=True)
        if index:
            rc.append("")
            rc.append(f"// The set drawn at {SCALES[index]} %.")
        for number, (symbol, name, picture) in enumerate(pictures):
            rel = f"art/{sub}/{name}" if sub else f"art/{name}"
            if index == 0:
                if symbol == "CHANNEL_MUSIC_1":
                    header.append("// Channel buttons, per category in panel order (row by row), each as the pair normal, "
                                  "hover:")
                    header.append("// IDR_CHANNEL_<CATEGORY>_1 + 2 * i is channel i + 1's normal picture, + 1 its hover "
                                  "picture.")
                header.append(f"#define IDR_{symbol} {first_id + number}")
                rc.append(f'IDR_{symbol} RCDATA "{rel}"')
            else:
                rc.append(f'{first_id + number + index * SET_STRIDE} RCDATA "{rel}"')
            path = os.path.join(art, rel[len("art/"):])
            if isinstance(picture, tuple):
                save_gif(picture[1], path, 80)
            else:
                picture.save(path, optimize=True)
    with open(os.path.join(ROOT, header_path), "w", encoding="utf-8") as f:
        f.write("\n".join(header) + "\n")
    with open(os.path.join(folder, "artwork.rc"), "w", encoding="utf-8") as f:
        f.write("\n".join(rc) + "\n")


def main():
    global SCALE
    font(12)
    tarn_sets, update_sets = [], []
    for percent in SCALES:
        SCALE = percent / 100
        tarn, update = build()
        tarn_sets.append(tarn)
        update_sets.append(update)
    SCALE = 1.0
    write_program("tarn", tarn_sets, 1000, icon=True, header_path="shell/win32/tarn_artwork.h")
    write_program("update", update_sets, 1000, icon=False, header_path="updater/win32/update_artwork.h")
    print(f"artwork: {len(tarn_sets[0])} pictures for tarn, {len(update_sets[0])} for update, "
          f"in {len(SCALES)} sets each")


if __name__ == "__main__":
    main()
