"""Steers the character under the nearest saucer, from what the page shows.

The end-to-end pilot's eyes (where the character and the saucers are, from a
screenshot through the fixed camera) with the opposite aim: run to the
saucer nearest to the character and stand under it, so that a match ends
with a catch whatever the frame rate. The keys go to the page.
"""

import math
import re
import time

import pilot


class Chaser(pilot.Pilot):
    def __init__(self, player):
        self.player_page = player
        super().__init__(self)

    # What the pilot asks of its session.
    def note(self, text):
        pass

    def choose(self, near=0.2):
        px, pz = self.player
        sx, sz = min(self.ships, key=lambda s: math.hypot(s[0] - px, s[1] - pz))
        dx, dz = sx - px, sz - pz
        if math.hypot(dx, dz) < near:
            return (-1, ())
        code = max(pilot.DIRECTIONS, key=lambda c: pilot.DIRECTIONS[c][0][0] * dx + pilot.DIRECTIONS[c][0][1] * dz)
        return (code, pilot.DIRECTIONS[code][1])

    def steer(self, choice):
        code, keys = choice
        self.code = code
        self.heading = pilot.DIRECTIONS[code][0] if code >= 0 else (0.0, 0.0)
        keys = tuple("Arrow" + k for k in keys)
        page = self.player_page.page
        for k in self.held:
            if k not in keys:
                page.keyup(k)
        for k in keys:
            if k not in self.held:
                page.keydown(k)
        self.held = keys

    def release(self):
        for k in self.held:
            self.player_page.page.keyup(k)
        self.held = ()
        self.heading = (0.0, 0.0)

    def chase(self, seconds, until):
        """Steers for `seconds` or until a new console line matches `until`."""
        end = time.monotonic() + seconds
        seen = len(self.player_page.page.console())
        try:
            while time.monotonic() < end:
                if any(re.search(until, line) for _, line in self.player_page.page.console()[seen:]):
                    return True
                img = self.player_page.canvas("chase")
                self.look(img)
                self.steer(self.choose())
        finally:
            self.release()
        return False
