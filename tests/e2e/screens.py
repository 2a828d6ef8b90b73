"""What the game's screens look like, read from screenshots.

The tests recognise a screen by what a player sees on it, not by how it was
drawn:
- the menu: the background picture fills the window, and the two green labels
  "Play" and "Quit" stand on the vertical line at two thirds of the width,
  "Play" above the middle line, "Quit" centred on it;
- the countdown: a black window with one short green text in its centre;
- a match: the scene fills the window, the green counter stands in the upper
  right corner, no text in the centre;
- the final sequence: the scene with "Winner !" or "Loser !" in the centre.

The overlay texts are drawn in pure green (blended only at their edges), so
a strict test for pure green finds them and nothing else of the scene. The
camera is fixed, so a point of the world lands on a known pixel; `project`
and `unproject` convert between the two.
"""

import math

from harness import WIDTH, HEIGHT


def pure_green(r, g, b):
    return g >= 200 and r <= 40 and b <= 40


def black(r, g, b):
    return r < 12 and g < 12 and b < 12


def not_black(r, g, b):
    return not black(r, g, b)


def dome_blue(r, g, b):
    """The saucers' glass domes."""
    return b >= 190 and 130 <= g <= 225 and r <= 140 and b >= r + 70


def shirt_red(r, g, b):
    """The character's shirt."""
    return r >= 140 and g <= 95 and b <= 95 and r >= 2 * g


def lit(r, g, b):
    """Brighter than the night of the space backdrop."""
    return max(r, g, b) >= 60


def arena_in_the_middle(img):
    """The arena fills the middle of the view; the backdrop around it is dark."""
    return img.share(lit, x0=200, x1=824, y0=300, y1=600) > 0.6


# ---------------------------------------------------------------- regions

# The centred messages of the countdown and the final sequence.
MESSAGE = dict(x0=150, x1=874, y0=230, y1=430)
# The counter: its left edge at x = 959 of the 1024 × 768 overlay, its lower
# edge 45 units below the top.
COUNTER = dict(x0=930, x1=WIDTH, y0=0, y1=70)
# The menu labels, centred on x ≈ 683: "Play" above the middle line, "Quit" on it.
PLAY = dict(x0=540, x1=830, y0=220, y1=346)
QUIT = dict(x0=540, x1=830, y0=346, y1=440)


def green_box(img, region, step=2):
    return img.box(pure_green, step=step, **region)


def message_box(img):
    return green_box(img, MESSAGE)


def counter_box(img):
    return green_box(img, COUNTER)


def ink(img, box):
    """Which pixels of the box are text: tells two texts of equal size apart."""
    x0, y0, x1, y1 = box
    return tuple(pure_green(r, g, b) for _, _, r, g, b in img.samples(x0, y0, x1, y1, step=2))


def width(box):
    return box[2] - box[0] if box else 0


def centre_x(box):
    return (box[0] + box[2]) / 2.0


def looks_like_text(box, text_width, tolerance=0.1):
    """A green box as wide as a text of `text_width` pixels (glyph bearings
    make the visible ink a little narrower than the rendered surface)."""
    if not box:
        return False
    w = width(box)
    return text_width * (1 - tolerance) <= w <= text_width + 6


# ---------------------------------------------------------------- screens


def black_share(img):
    return img.share(black, step=8)


def is_menu(img):
    return (black_share(img) < 0.4 and green_box(img, PLAY) is not None
            and green_box(img, QUIT) is not None and counter_box(img) is None)


def is_countdown(img):
    box = message_box(img)
    return black_share(img) > 0.95 and box is not None and abs(centre_x(box) - WIDTH / 2) < 24


def is_match(img):
    # The counter first: the smallest region, and absent from most other screens.
    return counter_box(img) is not None and black_share(img) < 0.4 and message_box(img) is None


def is_final(img, text_width):
    box = message_box(img)
    return (black_share(img) < 0.4 and counter_box(img) is not None and looks_like_text(box, text_width)
            and abs(centre_x(box) - WIDTH / 2) < 24)


def is_any_final(img):
    return black_share(img) < 0.4 and counter_box(img) is not None and message_box(img) is not None


# ---------------------------------------------------------------- blobs


def blobs(img, test, step=4, min_cells=1, **region):
    """Connected groups of sampled pixels that pass `test`: a list of
    (cells, centre x, centre y, box) with the largest first."""
    cells = {}
    for x, y, r, g, b in img.samples(step=step, **region):
        if test(r, g, b):
            cells[(x // step, y // step)] = True
    seen = set()
    found = []
    for start in cells:
        if start in seen:
            continue
        stack = [start]
        seen.add(start)
        members = []
        while stack:
            cx, cy = stack.pop()
            members.append((cx, cy))
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    n = (cx + dx, cy + dy)
                    if n in cells and n not in seen:
                        seen.add(n)
                        stack.append(n)
        if len(members) >= min_cells:
            xs = [m[0] * step for m in members]
            ys = [m[1] * step for m in members]
            found.append((len(members), sum(xs) / len(xs), sum(ys) / len(ys),
                          (min(xs), min(ys), max(xs) + step, max(ys) + step)))
    found.sort(key=lambda b: -b[0])
    return found


def saucers(img):
    return blobs(img, dome_blue, min_cells=12)


def character(img):
    found = blobs(img, shirt_red, min_cells=8)
    return found[0] if found else None


# ---------------------------------------------------------------- the camera

# The fixed view: eye (0, 8, 13) looking at (0, 0, 2) with +Y up; 45 degrees
# of vertical field of view over a 4:3 window.
_EYE = (0.0, 8.0, 13.0)
_F = (0.0, -8.0, -11.0)
_FL = math.sqrt(sum(c * c for c in _F))
_F = tuple(c / _FL for c in _F)
_S = (1.0, 0.0, 0.0)
_U = (_S[1] * _F[2] - _S[2] * _F[1], _S[2] * _F[0] - _S[0] * _F[2], _S[0] * _F[1] - _S[1] * _F[0])
_COT = 1.0 / math.tan(math.radians(22.5))
_ASPECT = WIDTH / HEIGHT


def project(x, y, z):
    """The window pixel (x right, y down) where the world point appears."""
    d = (x - _EYE[0], y - _EYE[1], z - _EYE[2])
    xe = sum(a * b for a, b in zip(d, _S))
    ye = sum(a * b for a, b in zip(d, _U))
    depth = sum(a * b for a, b in zip(d, _F))  # along the view direction
    nx = xe * _COT / _ASPECT / depth
    ny = ye * _COT / depth
    return (nx + 1) / 2 * WIDTH, (1 - (ny + 1) / 2) * HEIGHT


def unproject(px, py, height):
    """The world point (x, z) at `height` above the ground seen at pixel (px, py)."""
    nx = px / WIDTH * 2 - 1
    ny = 1 - py / HEIGHT * 2
    # Direction of the ray in eye space, then in the world.
    de = (nx * _ASPECT / _COT, ny / _COT, 1.0)
    d = tuple(de[0] * s + de[1] * u + de[2] * f for s, u, f in zip(_S, _U, _F))
    t = (height - _EYE[1]) / d[1]
    return _EYE[0] + t * d[0], _EYE[2] + t * d[2]
