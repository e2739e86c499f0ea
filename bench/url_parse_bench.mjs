// URL parsing over the differential corpus: ume's parser (the url_parse_bench
// program) beside Node's URL.canParse on the same cases. The two take turns,
// run by run, so that a change in the machine's load reaches both; each side
// is timed in real time for about a second; medians of 5 runs.
//   node bench/url_parse_bench.mjs BUILD_DIR
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';

const build = process.argv[2];
if (!build) {
  console.error('usage: node bench/url_parse_bench.mjs BUILD_DIR');
  process.exit(2);
}
const runs = 5;
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];

function ume_ns_per_url() {
  const report = JSON.parse(execFileSync(join(build, 'bench', 'url_parse_bench'), [
    '--benchmark_format=json', '--benchmark_min_time=1',
  ], { encoding: 'utf8' }));
  return report.benchmarks[0].time_per_url * 1e9;
}

// Rounds over the whole corpus for about a second, as the C++ side does.
function node_ns_per_url(cases) {
  let parsed = 0;
  const round = () => {
    for (const c of cases) parsed += URL.canParse(c.input, c.base) ? 1 : 0;
  };
  let rounds = 0;
  const start = process.hrtime.bigint();
  let elapsed = 0n;
  while (elapsed < 1_000_000_000n) {
    round();
    ++rounds;
    elapsed = process.hrtime.bigint() - start;
  }
  if (parsed === 0) throw new Error('Node parsed nothing');
  return Number(elapsed) / (rounds * cases.length);
}

const corpus = JSON.parse(readFileSync(join(build, 'url-corpus', 'corpus.json'), 'utf8'));
for (let i = 0; i < 20; ++i) {  // warm-up for the JIT
  for (const c of corpus.cases) URL.canParse(c.input, c.base);
}
const ume = [];
const node = [];
for (let run = 0; run < runs; ++run) {
  ume.push(ume_ns_per_url());
  node.push(node_ns_per_url(corpus.cases));
}
const [ume_median, node_median] = [median(ume), median(node)];
console.log(`${corpus.cases.length} URLs, median of ${runs} alternating runs, per URL:`);
const list = (times) => times.map((t) => t.toFixed(0)).join(' ');
console.log(`  ume parse_url       ${ume_median.toFixed(0)} ns  (runs: ${list(ume)})`);
console.log(`  Node ${process.version} URL.canParse ${node_median.toFixed(0)} ns  (runs: ${list(node)})`);
console.log(`  ratio ume / Node    ${(ume_median / node_median).toFixed(2)}`);
console.log(`  load average        ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
