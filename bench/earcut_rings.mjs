// Times the earcut library on the real rings, for scripts/bench to set beside
// TriangulateCaps. Coordinates are rounded to single precision first, as the reader
// stores them. Run from a folder where `earcut` is installed:
//   node earcut_rings.mjs RINGS_DIR REPETITIONS
// Prints one line per ring: name, corners, then the seconds per call of each repetition.
import earcut from 'earcut';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

const [ringsDir, repetitionText] = process.argv.slice(2);
const repetitions = Number(repetitionText ?? 5);
const minimumSeconds = 0.2;

// x, y of every data row after the header, rounded to float.
function readRing(path) {
  const coordinates = [];
  for (const line of readFileSync(path, 'utf8').split('\n').slice(1)) {
    const fields = line.split(',');
    if (fields.length < 2) continue;
    coordinates.push(Math.fround(Number(fields[0])), Math.fround(Number(fields[1])));
  }
  return coordinates;
}

function secondsPerCall(coordinates, calls) {
  let triangles = 0;
  const start = process.hrtime.bigint();
  for (let i = 0; i < calls; ++i) triangles += earcut(coordinates).length;
  const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  if (triangles < 0) throw new Error('unreachable');  // keeps the calls alive
  return elapsed / calls;
}

for (const file of readdirSync(ringsDir).filter((name) => name.endsWith('.csv')).sort()) {
  const coordinates = readRing(join(ringsDir, file));
  // Warm up and size the runs so that each repetition lasts about minimumSeconds.
  let calls = 1;
  while (secondsPerCall(coordinates, calls) * calls < minimumSeconds) calls *= 2;
  const times = [];
  for (let r = 0; r < repetitions; ++r) times.push(secondsPerCall(coordinates, calls));
  console.log([file.replace(/\.csv$/, ''), coordinates.length / 2, ...times].join(' '));
}
