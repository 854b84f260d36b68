"""Writes the overlay pictures: buttons, titles and the instructions sheet.

Everything is drawn at four times the size and reduced, for smooth edges.
Usage: overlay.py OUTPUT_FOLDER
"""

import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

S = 4
FONT_DIR = "/usr/share/fonts/truetype/dejavu"
BOLD = os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf")
REGULAR = os.path.join(FONT_DIR, "DejaVuSans.ttf")
CONDENSED_BOLD = os.path.join(FONT_DIR, "DejaVuSansCondensed-Bold.ttf")

WHITE = (255, 255, 255, 255)
BUTTON_FILL = (16, 22, 32, 175)
BUTTON_RING = (255, 255, 255, 235)
INK = (18, 30, 4, 255)
KEY_FILL = (24, 36, 10, 235)


def font(path, size):
    return ImageFont.truetype(path, int(round(size * S)))


class Picture:
    """A transparent picture drawn in layers at S times its final size."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.image = Image.new("RGBA", (w * S, h * S), (0, 0, 0, 0))

    def layer(self):
        img = Image.new("RGBA", self.image.size, (0, 0, 0, 0))
        return img, ImageDraw.Draw(img)

    def add(self, img):
        self.image = Image.alpha_composite(self.image, img)

    def save(self, path, matte, min_alpha=0):
        small = self.image.convert("RGBa").resize((self.w, self.h), Image.BOX).convert("RGBA")
        px = np.array(small)
        if min_alpha:
            # Faint edge pixels would count as part of the button's shape.
            px[px[..., 3] < min_alpha, 3] = 0
        # Clear pixels take the matte colour so filtering brings no dark fringe.
        px[px[..., 3] == 0, :3] = matte
        Image.fromarray(px, "RGBA").save(path, optimize=True)


def box(x0, y0, x1, y1):
    return [x0 * S, y0 * S, x1 * S, y1 * S]


def text_centered(draw, cx, cy, text, fnt, fill):
    draw.text((cx * S, cy * S), text, font=fnt, fill=fill, anchor="mm")


def line(draw, points, width, fill):
    draw.line([(x * S, y * S) for x, y in points], fill=fill, width=int(round(width * S)), joint="curve")
    r = width * S / 2
    for x, y in (points[0], points[-1]):
        draw.ellipse([x * S - r, y * S - r, x * S + r, y * S + r], fill=fill)


# Icons, drawn around a centre (cx, cy) in final pixels.

def icon_save(draw, cx, cy, colour, k=1.0):
    line(draw, [(cx, cy - 9 * k), (cx, cy + 3 * k)], 2.4 * k, colour)
    line(draw, [(cx - 5 * k, cy - 2 * k), (cx, cy + 3.5 * k), (cx + 5 * k, cy - 2 * k)], 2.4 * k, colour)
    line(draw, [(cx - 9 * k, cy + 2 * k), (cx - 9 * k, cy + 9 * k), (cx + 9 * k, cy + 9 * k),
                (cx + 9 * k, cy + 2 * k)], 2.4 * k, colour)


def icon_camera(draw, cx, cy, colour, k=1.0, hole=(0, 0, 0, 0)):
    draw.rounded_rectangle(box(cx - 11 * k, cy - 6 * k, cx + 11 * k, cy + 9 * k), radius=3 * k * S, fill=colour)
    draw.rounded_rectangle(box(cx - 5 * k, cy - 10 * k, cx + 4 * k, cy - 4 * k), radius=1.5 * k * S, fill=colour)
    draw.ellipse(box(cx - 6 * k, cy - 4 * k, cx + 6 * k, cy + 8 * k), fill=hole)
    draw.ellipse(box(cx - 3.5 * k, cy - 1.5 * k, cx + 3.5 * k, cy + 5.5 * k), fill=colour)


def icon_picture(draw, cx, cy, colour):
    """A photo with an arrow dropping onto it."""
    draw.rounded_rectangle(box(cx - 18, cy - 6, cx + 18, cy + 20), radius=3 * S, outline=colour, width=int(2.4 * S))
    draw.polygon([((cx - 14) * S, (cy + 17) * S), ((cx - 5) * S, (cy + 5) * S), ((cx + 1) * S, (cy + 12) * S),
                  ((cx + 6) * S, (cy + 8) * S), ((cx + 15) * S, (cy + 17) * S)], fill=colour)
    draw.ellipse(box(cx + 7, cy - 2, cx + 13, cy + 4), fill=colour)
    line(draw, [(cx - 26, cy - 22), (cx - 26, cy - 6)], 2.4, colour)
    line(draw, [(cx - 31, cy - 11), (cx - 26, cy - 5), (cx - 21, cy - 11)], 2.4, colour)


def icon_mouse(draw, cx, cy, colour, button):
    """A mouse with its left or right button filled, and a drag arrow beside it."""
    draw.rounded_rectangle(box(cx - 11, cy - 17, cx + 11, cy + 17), radius=10 * S, outline=colour, width=int(2.4 * S))
    line(draw, [(cx, cy - 16), (cx, cy - 4)], 2.0, colour)
    line(draw, [(cx - 10, cy - 4), (cx + 10, cy - 4)], 2.0, colour)
    if button == "left":
        draw.pieslice(box(cx - 10, cy - 16, cx + 10, cy + 4), 180, 270, fill=colour)
        draw.rectangle(box(cx - 10, cy - 6, cx, cy - 4), fill=colour)
    else:
        draw.pieslice(box(cx - 10, cy - 16, cx + 10, cy + 4), 270, 360, fill=colour)
        draw.rectangle(box(cx, cy - 6, cx + 10, cy - 4), fill=colour)
    ax = cx + 22
    line(draw, [(ax, cy), (ax + 18, cy)], 2.4, colour)
    line(draw, [(ax + 13, cy - 5), (ax + 18, cy), (ax + 13, cy + 5)], 2.4, colour)
    line(draw, [(ax + 5, cy - 5), (ax, cy), (ax + 5, cy + 5)], 2.4, colour)


def icon_turn(draw, cx, cy, colour):
    """A tilted plate with a turning arrow around it."""
    c, s = np.cos(np.radians(18)), np.sin(np.radians(18))
    corners = [(-10, -8), (10, -8), (10, 8), (-10, 8)]
    draw.polygon([((cx + x * c - y * s) * S, (cy + x * s + y * c) * S) for x, y in corners], fill=colour)
    r = 21
    start, end = 150.0, 400.0
    draw.arc(box(cx - r, cy - r, cx + r, cy + r), start, end, fill=colour, width=int(2.4 * S))
    th = np.radians(end)
    tip = (cx + r * np.cos(th), cy + r * np.sin(th))
    tangent = (-np.sin(th), np.cos(th))
    radial = (np.cos(th), np.sin(th))
    back = [(tip[0] - 7 * tangent[0] + 5 * k * radial[0], tip[1] - 7 * tangent[1] + 5 * k * radial[1])
            for k in (1, -1)]
    line(draw, [back[0], tip, back[1]], 2.4, colour)
    # The grab point, away from the centre.
    draw.ellipse(box(cx + 3, cy + 1, cx + 9, cy + 7), fill=(255, 255, 255, 255))


def keycap(draw, x, cy, label, size=34):
    fnt = font(BOLD, 15 if len(label) == 1 else 13)
    w = size if len(label) == 1 else size + 14
    draw.rounded_rectangle(box(x, cy - size / 2, x + w, cy + size / 2), radius=7 * S, fill=KEY_FILL)
    text_centered(draw, x + w / 2, cy, label, fnt, WHITE)
    return x + w


def arrow_key(draw, x, cy, direction, size=34):
    draw.rounded_rectangle(box(x, cy - size / 2, x + size, cy + size / 2), radius=7 * S, fill=KEY_FILL)
    m = x + size / 2
    d = -1 if direction == "left" else 1
    draw.polygon([((m + 7 * d) * S, cy * S), ((m - 5 * d) * S, (cy - 7) * S), ((m - 5 * d) * S, (cy + 7) * S)],
                 fill=WHITE)
    return x + size


# Buttons and titles.

def round_button(glyph):
    pic = Picture(40, 40)
    img, d = pic.layer()
    d.ellipse(box(1, 1, 39, 39), fill=BUTTON_FILL, outline=BUTTON_RING, width=int(2 * S))
    if glyph == "?":
        text_centered(d, 20, 21, "?", font(BOLD, 23), WHITE)
    else:
        line(d, [(14, 14), (26, 26)], 2.8, WHITE)
        line(d, [(26, 14), (14, 26)], 2.8, WHITE)
    pic.add(img)
    return pic


def wide_button(label, key, draw_icon):
    w, h = 213, 40
    pic = Picture(w, h)
    img, d = pic.layer()
    d.rounded_rectangle(box(1, 1, w - 1, h - 1), radius=19 * S, fill=BUTTON_FILL, outline=BUTTON_RING, width=int(2 * S))
    draw_icon(d, 27, 20)
    size = 16.0
    while font(CONDENSED_BOLD, size).getlength(label) > 118 * S:
        size -= 0.5
    d.text((46 * S, 20 * S), label, font=font(CONDENSED_BOLD, size), fill=WHITE, anchor="lm")
    kx, ks = 173, 24
    d.rounded_rectangle(box(kx, 20 - ks / 2, kx + ks, 20 + ks / 2), radius=5 * S,
                        outline=(255, 255, 255, 200), width=int(1.6 * S))
    text_centered(d, kx + ks / 2, 20.5, key, font(BOLD, 12), (255, 255, 255, 220))
    pic.add(img)
    return pic


def save_button():
    return wide_button("Save picture", "S", lambda d, x, y: icon_save(d, x, y, WHITE))


def video_button():
    return wide_button("Camera picture", "V",
                       lambda d, x, y: icon_camera(d, x, y + 0.5, WHITE, 0.95, hole=BUTTON_FILL))


def question_title():
    w, h = 300, 40
    pic = Picture(w, h)
    text, td = pic.layer()
    td.text((2 * S, 20 * S), "Lumivane", font=font(BOLD, 24), fill=WHITE, anchor="lm")
    name_w = font(BOLD, 24).getlength("Lumivane") / S
    td.text(((name_w + 12) * S, 22 * S), "slit-scan toy", font=font(REGULAR, 14), fill=(255, 255, 255, 225),
            anchor="lm")
    # A soft dark halo keeps the white text readable on a bright sky.
    shadow = Image.new("RGBA", text.size, (0, 0, 0, 0))
    shadow.putalpha(text.getchannel("A").point(lambda a: a * 0.8).filter(ImageFilter.GaussianBlur(2 * S)))
    pic.add(shadow)
    pic.add(text)
    return pic


def instructions_title():
    w, h = 460, 40
    pic = Picture(w, h)
    img, d = pic.layer()
    d.text((1 * S, 20 * S), "How to play Lumivane", font=font(BOLD, 26), fill=INK, anchor="lm")
    pic.add(img)
    return pic


# The instructions sheet.

def wrap(text, fnt, width):
    words, lines, current = text.split(), [], ""
    for word in words:
        trial = (current + " " + word).strip()
        if fnt.getlength(trial) <= width * S or not current:
            current = trial
        else:
            lines.append(current)
            current = word
    lines.append(current)
    return lines


def paragraph(draw, x, y, text, fnt, width, fill, leading):
    for i, row in enumerate(wrap(text, fnt, width)):
        draw.text((x * S, (y + i * leading) * S), row, font=fnt, fill=fill, anchor="lm")


def or_word(draw, x, cy):
    draw.text((x * S, cy * S), "or", font=font(REGULAR, 15), fill=INK, anchor="lm")
    return x + 24


def instructions():
    w, h = 1100, 500
    pic = Picture(w, h)
    img, d = pic.layer()
    body = font(REGULAR, 21)
    head = font(BOLD, 23)

    paragraph(d, 0, 16, "Push pictures across the slit at the left edge of the canvas: every frame, the slit "
              "is recorded into a long picture that flows out of it as a ribbon, and whatever crosses it burns.",
              body, w, INK, 28)

    columns = [
        (0, "Pictures", [
            ("picture", "Drop PNG, JPG, GIF or TGA pictures onto the window to add plates."),
            ("camera", "Press V or the camera button to add a picture from the camera."),
            ("push", "Drag a plate to push it around the canvas."),
            ("turn", "Grab a plate away from its centre to turn it."),
        ]),
        (575, "Scene", [
            ("scene", "Drag on empty space, or with the right button, to turn the scene."),
            ("arrows", "Switch the sky."),
            ("save", "Press S or the save button to save the long picture."),
            ("esc", "Quit."),
        ]),
    ]
    top = 96
    row_h = 76
    for x, title, rows in columns:
        d.text((x * S, top * S), title, font=head, fill=INK, anchor="lm")
        d.line(box(x, top + 20, x + 525, top + 20), fill=(18, 30, 4, 150), width=int(1.5 * S))
        for i, (kind, text) in enumerate(rows):
            cy = top + 66 + i * row_h
            if kind == "picture":
                icon_picture(d, x + 62, cy - 6, INK)
            elif kind == "camera":
                nx = or_word(d, keycap(d, x + 4, cy, "V") + 8, cy)
                icon_camera(d, nx + 16, cy, INK, 1.2, hole=(0, 0, 0, 0))
            elif kind == "push":
                icon_mouse(d, x + 30, cy, INK, "left")
            elif kind == "turn":
                icon_turn(d, x + 48, cy, INK)
            elif kind == "scene":
                icon_mouse(d, x + 30, cy, INK, "right")
            elif kind == "arrows":
                arrow_key(d, arrow_key(d, x + 4, cy, "left") + 6, cy, "right")
            elif kind == "save":
                nx = or_word(d, keycap(d, x + 4, cy, "S") + 8, cy)
                icon_save(d, nx + 14, cy, INK, 1.25)
            elif kind == "esc":
                keycap(d, x + 4, cy, "Esc")
            lines = wrap(text, body, 410)
            first = cy - (len(lines) - 1) * 14
            paragraph(d, x + 114, first, text, body, 410, INK, 28)

    footer = "Click anywhere to close this view"
    ff = font(BOLD, 20)
    fw = ff.getlength(footer) / S + 48
    fy = h - 34
    d.rounded_rectangle(box((w - fw) / 2, fy - 22, (w + fw) / 2, fy + 22), radius=22 * S, fill=KEY_FILL)
    text_centered(d, w / 2, fy, footer, ff, WHITE)
    pic.add(img)
    return pic


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    button_matte = (16, 22, 32)
    round_button("?").save(os.path.join(out, "question_bt.png"), button_matte, min_alpha=8)
    round_button("x").save(os.path.join(out, "clost_bt.png"), button_matte, min_alpha=8)
    save_button().save(os.path.join(out, "save_bt.png"), button_matte, min_alpha=8)
    video_button().save(os.path.join(out, "video_bt.png"), button_matte, min_alpha=8)
    question_title().save(os.path.join(out, "question_title.png"), (255, 255, 255))
    instructions_title().save(os.path.join(out, "instructions_title.png"), INK[:3])
    instructions().save(os.path.join(out, "instructions.png"), INK[:3])
    print("overlay: wrote", out)


if __name__ == "__main__":
    main()
