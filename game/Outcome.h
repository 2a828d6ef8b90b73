#ifndef VELMORAK_GAME_OUTCOME_H
#define VELMORAK_GAME_OUTCOME_H

// What one frame of a match decides: World::update() answers with one of
// these, the match loop acts on it and the final sequence is chosen by it.
// The values are those of the int that carries them.
enum Outcome {
    OUTCOME_PLAYING = -1,     // the match goes on
    OUTCOME_PLAYER_WINS = 1,  // more than 30 s without a catch
    OUTCOME_SHIPS_WIN = 2,    // a ship caught the player
};

#endif
