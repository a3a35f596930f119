/*
 * Stored values count from zero: ID3() leaves `currentPlayer` at 2.
 */
#include "game/gameplay/PlayerID.h"

void PlayerID::ID1() { currentPlayer = 0; }
void PlayerID::ID2() { currentPlayer = 1; }
void PlayerID::ID3() { currentPlayer = 2; }
void PlayerID::ID4() { currentPlayer = 3; }
void PlayerID::ID5() { currentPlayer = 4; }
