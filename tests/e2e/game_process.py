"""The game's own process in a session started through the launcher.

The launcher runs the game as its child (and removes its run folder when the
game has ended), so what a case measures of the game itself, its resident
memory or the libraries it maps, is read from that child; a session that
started the binary directly is the game.
"""


def game_pid(session):
    pid = session.proc.pid
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            children = [int(c) for c in f.read().split()]
    except OSError:
        return pid
    return children[0] if children else pid
