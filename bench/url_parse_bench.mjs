// URL parsing over the differential corpus: ume's parser (the url_parse_bench
// program) beside Node's URL.canParse on the same cases, medians of 5 runs.
//   node bench/url_parse_bench.mjs BUILD_DIR
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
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
    '--benchmark_format=json', `--benchmark_repetitions=${runs}`, '--benchmark_min_time=1',
  ], { encoding: 'utf8' }));
  return median(report.benchmarks.filter((b) => b.run_type === 'iteration')
    .map((b) => b.time_per_url * 1e9));
}

// Rounds over the whole corpus for about a second, as the C++ side does.
function node_ns_per_url(cases) {
  let parsed = 0;
  const round = () => {
    for (const c of cases) parsed += URL.canParse(c.input, c.base) ? 1 : 0;
  };
  for (let i = 0; i < 20; ++i) round();  // warm-up for the JIT
  const times = [];
  for (let run = 0; run < runs; ++run) {
    let rounds = 0;
    const start = process.hrtime.bigint();
    let elapsed = 0n;
    while (elapsed < 1_000_000_000n) {
      round();
      ++rounds;
      elapsed = process.hrtime.bigint() - start;
    }
    times.push(Number(elapsed) / (rounds * cases.length));
  }
  if (parsed === 0) throw new Error('Node parsed nothing');
  return median(times);
}

const corpus = JSON.parse(readFileSync(join(build, 'url-corpus', 'corpus.json'), 'utf8'));
const ume = ume_ns_per_url();
const node = node_ns_per_url(corpus.cases);
console.log(`${corpus.cases.length} URLs, median of ${runs} runs per URL:`);
console.log(`  ume parse_url       ${ume.toFixed(0)} ns`);
console.log(`  Node ${process.version} URL.canParse ${node.toFixed(0)} ns`);
console.log(`  ratio ume / Node    ${(ume / node).toFixed(2)}`);
