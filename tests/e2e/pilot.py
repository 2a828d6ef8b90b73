"""Steers the character away from the saucers, from what the screen shows.

Once per look: find the character (its shirt) and the saucers (their domes)
in a screenshot, turn their pixels back into places on the arena through the
fixed camera, and hold the arrow keys of the one of the eight directions, or
none, whose next few units of running stay farthest from all the saucers
(each assumed to close in meanwhile) and off the rim (the arena refuses a
step that would leave it, so a character pressed against the rim stands
still). The character is faster than every saucer, so running well is
enough; the current direction is kept unless another is clearly better,
since the picture is always a little behind the game.

The heights at which the shirt and the domes are seen are taken from the
first picture of a match, where everything stands at its set-up place.
"""

import math
import re
import time

import screens

# The set-up places of a match: the character and the three saucers.
START_PLAYER = (-1.0, 3.0)
START_SHIPS = [(-4.0, 4.0, 0.0), (4.0, 4.0, 0.0), (0.0, 4.0, 4.0)]

ARENA_RADIUS = 6.5
PLAYER_SPEED = 25.0 / 3.0 * 1.3  # world units per second

# Direction codes of the game: the step on X and Z, and the arrow keys.
DIRECTIONS = {
    0: ((0.0, -1.0), ("Up",)),
    1: ((0.0, 1.0), ("Down",)),
    2: ((-1.0, 0.0), ("Left",)),
    3: ((1.0, 0.0), ("Right",)),
    4: ((math.sqrt(0.5), -math.sqrt(0.5)), ("Up", "Right")),
    5: ((-math.sqrt(0.5), -math.sqrt(0.5)), ("Up", "Left")),
    6: ((math.sqrt(0.5), math.sqrt(0.5)), ("Down", "Right")),
    7: ((-math.sqrt(0.5), math.sqrt(0.5)), ("Down", "Left")),
}


def _height_seen(px, py, x, z, lo=-2.0, hi=8.0):
    """The height above (x, z) that the camera shows at row py."""
    for _ in range(40):
        mid = (lo + hi) / 2
        if screens.project(x, mid, z)[1] > py:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def _clamp_to_arena(x, z, limit=ARENA_RADIUS - 0.05):
    r = math.hypot(x, z)
    if r < limit:
        return x, z
    return x * limit / r, z * limit / r


class Pilot:
    def __init__(self, session):
        self.s = session
        self.held = ()
        self.heading = (0.0, 0.0)
        self.code = -1
        self.keep = 0.15        # share of the best score within which the current way is kept
        self.lead = 0.08        # seconds the character runs on between picture and keys
        self.back_line = -1.5   # z behind which the character is often hidden
        self.back_weight = 0.3
        self.player = START_PLAYER
        self.ships = [(x, z) for x, _, z in START_SHIPS]
        self.shirt_height = 1.25
        self.dome_height = 4.45
        self.looks = 0
        self.unseen = 0
        self.last_look = None
        self.trace = []

    def calibrate(self, img):
        """Heights of shirt and domes from a picture of the set-up."""
        me = screens.character(img)
        if me:
            self.shirt_height = _height_seen(me[1], me[2], *START_PLAYER)
        domes = screens.saucers(img)[:3]
        heights = []
        for x, y, z in START_SHIPS:
            px, py = screens.project(x, y, z)
            near = [d for d in domes if abs(d[1] - px) < 60 and abs(d[2] - py) < 90]
            if near:
                heights.append(_height_seen(near[0][1], near[0][2], x, z))
        if heights:
            self.dome_height = sum(heights) / len(heights)
        self.s.note(f"pilot: shirt seen at {self.shirt_height:.2f}, domes at {self.dome_height:.2f}")

    def look(self, img):
        now = img.taken
        dt = 0.0 if self.last_look is None else min(now - self.last_look, 0.5)
        self.last_look = now
        self.looks += 1
        # Where the character should be by now, from the keys held.
        gx = self.player[0] + self.heading[0] * PLAYER_SPEED * dt
        gz = self.player[1] + self.heading[1] * PLAYER_SPEED * dt
        guess = _clamp_to_arena(gx, gz)
        # The shirt seen nearest to that; a saucer may hide the character,
        # and red lights on a saucer are not the shirt.
        domes = screens.saucers(img)[:3]
        hulls = [(b[0] - 30, b[1] - 10, b[2] + 30, b[3] + 50) for _, _, _, b in domes]
        best = None
        for cells, bx, by, _ in screens.blobs(img, screens.shirt_red, min_cells=8):
            if any(h[0] <= bx <= h[2] and h[1] <= by <= h[3] for h in hulls):
                continue
            wx, wz = screens.unproject(bx, by, self.shirt_height)
            d = math.hypot(wx - guess[0], wz - guess[1])
            if d < 3.0 and math.hypot(wx, wz) < ARENA_RADIUS + 0.5 and (best is None or d < best[0]):
                best = (d, (wx, wz))
        if best:
            self.player = _clamp_to_arena(*best[1])
            self.unseen = 0
        else:
            self.player = guess
            self.unseen += 1
        # Each dome seen updates the saucer last seen nearest to it; a saucer
        # hidden behind another keeps its last place.
        seen = [screens.unproject(d[1], d[2], self.dome_height) for d in domes]
        free = list(range(len(self.ships)))
        for wx, wz in seen:
            if not free:
                break
            i = min(free, key=lambda k: math.hypot(self.ships[k][0] - wx, self.ships[k][1] - wz))
            self.ships[i] = (wx, wz)
            free.remove(i)

    def choose(self, ahead=3.0, ship_speed=25.0 / 3.0 * 0.8):
        """The direction whose run of `ahead` units keeps farthest from the
        saucers, each of them assumed to close in on the character at the
        fastest saucer's speed meanwhile; a strong push off the rim."""
        # The picture is a little old: the character has run on since.
        px, pz = _clamp_to_arena(self.player[0] + self.heading[0] * PLAYER_SPEED * self.lead,
                                 self.player[1] + self.heading[1] * PLAYER_SPEED * self.lead)
        best, best_score = None, -1e9
        scores = {}
        # Standing still is never chosen: it is what the saucers wait for.
        for code, ((dx, dz), keys) in DIRECTIONS.items():
            score = 0.0
            for frac in (0.25, 0.5, 0.75, 1.0):
                qx, qz = px + dx * ahead * frac, pz + dz * ahead * frac
                closing = ship_speed * ahead * frac / PLAYER_SPEED
                danger = 0.0
                for sx, sz in self.ships:
                    d = max(math.hypot(qx - sx, qz - sz) - closing, 0.3)
                    danger += 1.0 / (d * d)
                r = math.hypot(qx, qz)
                rim = max(0.0, r - (ARENA_RADIUS - 1.5)) ** 2 * 2.0
                # At the back the saucers stand between the camera and the
                # character, and the pilot loses sight of him.
                back = max(0.0, self.back_line - qz) ** 2 * self.back_weight
                score -= danger + rim + back
            scores[code] = (score, keys)
            if score > best_score:
                best, best_score = (code, keys), score
        # Keep going unless another way is clearly better: turning back and
        # forth on a stale picture leaves the character where he was.
        current = self.code
        if current in scores and scores[current][0] >= best_score - self.keep * abs(best_score):
            best = (current, scores[current][1])
        return best

    def steer(self, choice):
        code, keys = choice
        self.code = code
        self.heading = DIRECTIONS[code][0] if code >= 0 else (0.0, 0.0)
        keys = tuple(keys)
        if keys == self.held:
            return
        up = [k for k in self.held if k not in keys]
        down = [k for k in keys if k not in self.held]
        args = []
        if up:
            args += ["keyup", *up]
        if down:
            args += ["keydown", *down]
        self.s.xdotool(*args)
        self.held = keys

    def release(self):
        if self.held:
            self.s.xdotool("keyup", *self.held)
            self.held = ()
        self.heading = (0.0, 0.0)

    def fly(self, seconds, until=None):
        """Steers for `seconds`, or until a line matching `until` is on standard output."""
        end = time.monotonic() + seconds
        began = time.monotonic()
        try:
            while time.monotonic() < end:
                if until and any(re.search(until, line) for _, line in self.s.lines(since=began)):
                    break
                img = self.s.x.grab(self.s.window)
                if img is None or not self.s.alive():
                    break
                self.look(img)
                choice = self.choose()
                self.trace.append((round(img.taken - began, 2), tuple(round(c, 2) for c in self.player),
                                   [tuple(round(c, 2) for c in ship) for ship in self.ships], choice[0],
                                   self.unseen))
                self.steer(choice)
        finally:
            self.release()
