// Turns the PGN of games played by the match runner into labelled positions
// in the tuner's text form, one per line: the game's result from White's
// side ("1", "=" or "0"), a space, the FEN.
//
//   NODE_PATH=MATCH_RUNNER/node_modules node tools/selfplay_positions.js GAMES.pgn... > positions.fen
//
// chess.js (from the runner's node_modules) replays the moves. A position is
// kept where an engine was about to move, from the eighth ply after the
// game's set-up position on, when the side to move is not in check, the move
// played is neither a capture nor a promotion, and the runner recorded a
// score for it that is not a mate score. Games without a result or cut off
// in the file are left out, and a FEN already written is not written again.
const fs = require('fs');
const { Chess } = require('chess.js');

const OPENING_PLIES = 8;
const LABELS = { '1-0': '1', '0-1': '0', '1/2-1/2': '=' };

// The moves of one game's movetext with the comment that follows each.
function movesOf(movetext) {
  const moves = [];
  for (const token of movetext.match(/\{[^}]*\}|[^\s{}]+/g) || []) {
    if (token.startsWith('{')) {
      if (moves.length) moves[moves.length - 1].comment = token;
    } else if (!/^\d+\.+$/.test(token) && !/^(1-0|0-1|1\/2-1\/2|\*)$/.test(token)) {
      moves.push({ san: token.replace(/^\d+\.+/, ''), comment: '' });
    }
  }
  return moves;
}

// The kept positions of one game, or null when the game is incomplete.
function positionsOf(game) {
  const label = LABELS[(game.match(/^\[Result "([^"]*)"\]$/m) || [])[1]];
  if (!label) return null;
  const setUp = (game.match(/^\[FEN "([^"]*)"\]$/m) || [])[1];
  const board = setUp ? new Chess(setUp) : new Chess();
  const kept = [];
  let ply = 0;
  for (const move of movesOf(game.replace(/^\[.*\]$/gm, ''))) {
    const fen = board.fen();
    const inCheck = board.inCheck();
    let played;
    try {
      played = board.move(move.san);
    } catch (e) {
      return null;
    }
    const scored = move.comment !== '' && !/^\{[+-]?M/.test(move.comment);
    if (ply >= OPENING_PLIES && !inCheck && !played.captured && !played.promotion && scored) kept.push(fen);
    ++ply;
  }
  return kept.map((fen) => label + ' ' + fen);
}

const written = new Set();
for (const file of process.argv.slice(2)) {
  for (const game of fs.readFileSync(file, 'utf8').split(/\n(?=\[Event )/)) {
    const lines = positionsOf(game);
    if (!lines) continue;
    for (const line of lines) {
      if (written.has(line.slice(2))) continue;
      written.add(line.slice(2));
      process.stdout.write(line + '\n');
    }
  }
}
