// Builds the URL parser's differential corpus: URL inputs (with and without a
// base), what the URL Standard's reference implementation (whatwg-url) makes
// of each, and Node's own URL's href beside it as a second opinion.
//   node generate.mjs REFERENCE_DIR OUTPUT
// REFERENCE_DIR holds node_modules/whatwg-url and its dependencies.
import { writeFileSync, mkdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import Module from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [reference_dir, out] = process.argv.slice(2);
if (!reference_dir || !out) {
  console.error('usage: node generate.mjs REFERENCE_DIR OUTPUT');
  process.exit(2);
}

// The reference's CommonJS code require()s two ES modules, which Debian 12's
// Node 18 cannot do: they are imported here first and handed over on require.
const require = createRequire(join(resolve(reference_dir), 'node_modules', '.'));
const imported = new Map();
for (const name of ['@exodus/bytes/encoding.js', '@exodus/bytes/whatwg.js']) {
  imported.set(name, await import(pathToFileURL(require.resolve(name)).href));
}
const load = Module._load;
Module._load = function (request, ...rest) {
  return imported.has(request) ? imported.get(request) : load.call(this, request, ...rest);
};
const reference = require('whatwg-url/lib/url-state-machine');
const reference_version = JSON.parse(
  readFileSync(require.resolve('whatwg-url/package.json'), 'utf8')).version;

const BASES = [
  'http://example.org/foo/bar?q#f',
  'https://user:pw@sub.example.com:8443/a/b/c/d;p?x=1#frag',
  'file:///C:/dir/file.txt',
  'file://server/share/x',
  'file:///usr/lib/',
  'sc://host/a/b',
  'sc:opaque/path?q',
  'about:blank',
  'ume://app/home/index.html?tab=2',
  'data:text/plain,hello',
  'blob:https://example.com/uuid',
  'ftp://ftp.example.com:2121/pub/',
];

// Inputs chosen to reach every state, host kind and failure of the parser.
const HAND_PICKED = [
  // Schemes and the scheme state.
  'http://example.com/', 'HTTP://EXAMPLE.COM/', 'hTtPs://Example.com', 'https://example.com:443/',
  'http://example.com:80/', 'ws://example.com:80/', 'wss://example.com:443/', 'ftp://example.com:21/',
  'ws://example.com:443/', 'ftp://example.com:80/', 'file://example.com:1/', 'a+b-c.d://x/',
  '1http://x/', '+x://y', 'ht tp://x', 'http:', 'https:', 'ftp:', 'ws:', 'file:', 'sc:', 'sc:/', 'sc://',
  'sc:///', 'sc://@/', 'sc://:/', 'sc://:1/', 'sc://u@', 'sc://u:p@h:1/p?q#f', 'x:', ':', '', ' ', '#', '?', '/',
  'http:example.com', 'http:/example.com', 'http:\\\\example.com', 'http:\\example.com/x', 'https:/\\/x/',
  'http:////example.com', 'http://\\/example.com', '  http://example.com/  ', '\u0000http://a/\u001f',
  '\thttp://ex\tample.com/\n', 'ht\ntp://a/b\rc', 'http://a/\u0000b', 'http://a/\u007f',
  // Credentials and the authority state.
  'http://user@example.com/', 'http://user:pass@example.com/', 'http://:pass@example.com/',
  'http://user:@example.com/', 'http://@example.com/', 'http://:@example.com/', 'http://a@b@c/',
  'http://a:b:c@d/', 'http://u s:p w@h/', 'http://ü:ö@h/', 'http://%41:%42@h/', 'http://a/b@c/',
  'http://us\\er@h/', 'sc://us\\er@h/', 'http://[::1]@h/', 'http://u@[::1]/', 'http://@/', 'http://u@/',
  'http://u@:80/', 'http://user@', 'http://a:b@/x', "http://!$&'()*+,;=@h/", 'http://"<>`{}|^@h/',
  'http://a#b@c/', 'http://a?b@c/', 'http://a%40b@c/', 'http://@@h/',
  // Ports.
  'http://h:0/', 'http://h:65535/', 'http://h:65536/', 'http://h:00080/', 'http://h:8080x/', 'http://h:-1/',
  'http://h: 80/', 'http://h:/', 'http://h::80/', 'http://h:99999999999999999999/', 'sc://h:443/',
  'http://h:80a', 'ume://h:0/', 'http://h:1?q', 'http://h:1#f', 'http://h:1\\x', 'sc://h:1\\x',
  // Hosts: domains and forbidden code points.
  'http://a b/', 'http://a<b/', 'http://a>b/', 'http://a^b/', 'http://a|b/', 'http://a%b/', 'http://a%25b/',
  'http://a%20b/', 'http://a%00b/', 'http://a\u007fb/', 'http://a%7fb/', 'http://a%2fb/', 'http://a%3ab/',
  'http://a%2Eb/', 'http://%65xample.com/', 'http://ex%61mple.com/', 'http://%zz/', 'http://%/', 'http://a%/',
  'http://a_b/', 'http://a*b/', 'http://a~b/', 'http://a!b/', "http://a'b/", 'http://a"b/', 'http://a{b}/',
  'http://a,b/', 'http://a;b/', 'http://a=b/', 'http://a$b/', 'http://a&b/', 'http://a+b/', 'http://a(b)/',
  'http://.', 'http://../', 'http://a./', 'http://.a/', 'http://a..b/', 'http://-a-/', 'http://a--b/',
  'http://ab--c.com/', 'http://' + 'a'.repeat(64) + '.com/', 'http://' + 'a.'.repeat(130) + 'com/',
  'http://localhost/', 'http://LOCALHOST/', 'file://localhost/x', 'file://LocalHost/x', 'file://localhost',
  // Opaque hosts.
  'sc://a b/', 'sc://a<b/', 'sc://a%b/', 'sc://a%25b/', 'sc://ü/', 'sc://ÉX/', 'sc://a^b/', 'sc://a|b/',
  'sc://a\u007fb/', 'sc://a\u0001b/', 'sc://a"b/', 'sc://a`b/', 'sc://a{b}/', 'sc://a%41/', 'sc://[::1]/',
  'sc://[1:2:3:4:5:6:7:8]:9/', 'sc://[x]/', 'sc://[/', 'sc://]/', 'sc://a]/', 'sc://1.2.3.4/', 'sc://0x7f.1/',
  'sc://xn--n3h/', 'sc://EXAMPLE/', 'sc://%E2%98%83/', 'ume://Callback/path', 'ume://open?url=https%3A%2F%2Fx',
  // IPv4.
  'http://127.0.0.1/', 'http://127.1/', 'http://127.0.1/', 'http://2130706433/', 'http://0x7f000001/',
  'http://0x7F.0x0.0x0.0x1/', 'http://0177.0.0.1/', 'http://0177.1/', 'http://017700000001/', 'http://0/',
  'http://00/', 'http://0x/', 'http://0X/', 'http://0x.0x.0x.0x/', 'http://1.2.3.4./', 'http://1.2.3.4../',
  'http://1.2.3.4.5/', 'http://1.2.3.256/', 'http://1.2.65536/', 'http://1.2.65535/', 'http://1.16777215/',
  'http://1.16777216/', 'http://4294967295/', 'http://4294967296/', 'http://0xffffffff/', 'http://0x100000000/',
  'http://256.0.0.1/', 'http://1.2.3.09/', 'http://1.2.3.08/', 'http://09/', 'http://0x1g/', 'http://1.2.3.0x/',
  'http://a.1/', 'http://1.a/', 'http://a.0x1/', 'http://a.0x/', 'http://a.09/', 'http://a.1./', 'http://1..2/',
  'http://.1/', 'http://1.2.3.4.a/', 'http://%31%32%37.0.0.1/', 'http://１２７.０.０.１/', 'http://127.0.0.１/',
  'http://999999999999999999999/', 'http://0x' + 'f'.repeat(30) + '/', 'http://0' + '7'.repeat(30) + '/',
  'http://1.2.3.4:80/', 'http://0.0.0.0/', 'http://255.255.255.255/', 'http://0xff.0xff.0xff.0xff/',
  'http://1.0x/', 'http://0x.1/', 'http://08.1/', 'file://1.2.3/x', 'http://1.2.3.4%2e/',
  // IPv6.
  'http://[::]/', 'http://[::1]/', 'http://[1::]/', 'http://[1:2:3:4:5:6:7:8]/', 'http://[1:2:3:4:5:6:7::]/',
  'http://[::2:3:4:5:6:7:8]/', 'http://[1:0:0:2:0:0:0:3]/', 'http://[1:0:0:0:2:0:0:3]/', 'http://[0:0:1:0:0:1:0:0]/',
  'http://[1:0:1:0:1:0:1:0]/', 'http://[ABCD:EF01::]/', 'http://[0001:0002::0003]/', 'http://[::ffff:1.2.3.4]/',
  'http://[::1.2.3.4]/', 'http://[1:2:3:4:5:6:1.2.3.4]/', 'http://[1:2:3:4:5:6:7:1.2.3.4]/', 'http://[::1.2.3]/',
  'http://[::1.2.3.4.5]/', 'http://[::1.2.3.256]/', 'http://[::1.2.3.04]/', 'http://[::1.2..3]/', 'http://[::.1.2.3]/',
  'http://[::1.]/', 'http://[::1.2.3.4x]/', 'http://[::ffff:0x1.2.3.4]/', 'http://[1:2:3:4:5:6:7:8:9]/',
  'http://[1:2:3:4:5:6:7]/', 'http://[1::2::3]/', 'http://[:1]/', 'http://[1:]/', 'http://[1:::2]/', 'http://[::1:]/',
  'http://[12345::]/', 'http://[g::]/', 'http://[::1/', 'http://[::1]x/', 'http://[::1]:8080/', 'http://[::1]:80/',
  'http://[]/', 'http://[ ::1]/', 'http://[%3A%3A1]/', 'http://[::1%25eth0]/', 'http://[::1]]/', 'http://[[::1]]/',
  'http://[0:0:0:0:0:0:0:0]/', 'http://[0:0:0:0:0:0:0:1]/', 'http://[1:0:0:0:0:0:0:0]/', 'http://[::0:0]/',
  'http://[0::0:0:1]/', 'http://[1:2::]/', 'http://[1:2:0::0:3:4]/', 'file://[::1]/x', 'http://[::127.0.0.1]:1/',
  // Internationalised domains.
  'http://EXAMPLE.com/', 'http://Bücher.example/', 'http://BÜCHER.example/', 'http://straße.de/', 'http://STRASSE.de/',
  'http://faß.de/', 'http://ς.gr/', 'http://Σ.gr/', 'http://σ.gr/', 'http://ΣΑΣ.gr/', 'http://日本語.jp/',
  'http://例え.テスト/', 'http://☃.net/', 'http://💩.la/', 'http://😀😀.com/', 'http://👨‍👩‍👧.com/', 'http://🇩🇪.de/',
  'http://a\u200db.com/', 'http://a\u200cb.com/', 'http://\u200d.com/', 'http://\u200c/', 'http://क्\u200dष.in/',
  'http://क्\u200cष.in/', 'http://ب\u200cب.com/', 'http://a\u00adb.com/', 'http://\u00ad/', 'http://a\ufeffb/',
  'http://a\u2060b/', 'http://\u0627\u0644\u0639\u0631\u0628\u064a\u0629.com/', 'http://\u05e9\u05dc\u05d5\u05dd.il/',
  'http://a\u05d0.com/', 'http://\u05d0a.com/', 'http://\u05d01.com/', 'http://1\u05d0.com/', 'http://\u05d0\u0661.com/',
  'http://\u05d0.\u0661/', 'http://\u0661.com/', 'http://a.\u0661/', 'http://\u05d0\u0300.com/', 'http://\u0300a.com/',
  'http://a\u0300.com/', 'http://\u0627\u0031\u0662.com/', 'http://\u0627-\u0628.com/', 'http://\u0627.b\u0627/',
  'http://xn--nxasmq6b.com/', 'http://XN--NXASMQ6B.com/', 'http://xn--n3h.net/', 'http://xn--ls8h.la/',
  'http://xn--/', 'http://xn--a/', 'http://xn--abc-/', 'http://xn--ab-/', 'http://xn--zca.de/', 'http://xn--strae-oqa.de/',
  'http://xn--a-ecp.ru/', 'http://xn--mnchen-3ya.de/', 'http://xn--MNCHEN-3YA.de/', 'http://xn--9a.com/',
  'http://xn--mgba3gch31f.com/', 'http://xn--1ug.com/', 'http://xn--a-ecp.com/', 'http://xn--ss-.com/',
  'http://xn--tda.com/', 'http://xn--80ak6aa92e.com/', 'http://xn--e1afmkfd.xn--p1ai/', 'http://xn--ggg/',
  'http://xn--zz-999999999/', 'http://xn--55555555555555555555/', 'http://xn--.com/', 'http://a.xn--/',
  'http://xn-a.com/', 'http://xn---a.com/', 'http://XN--ls8h/', 'http://xN--ls8h/', 'http://xn--ñ/',
  'http://ｘｎ--abc-/', 'http://xn--abc-\u00ad.com/', 'http://\u00adxn--ls8h/', 'http://xn--\u00adls8h/',
  'http://ＥＸＡＭＰＬＥ．ｃｏｍ/', 'http://example。com/', 'http://example｡com/', 'http://example．com/',
  'http://ex\u3002ample/', 'http://%E2%98%83.net/', 'http://%e2%98%83/', 'http://%C3%9F/', 'http://%ff/',
  'http://%C2%AD/', 'http://%E2%80%8D/', 'http://%F0%9F%98%80.com/', 'http://%ef%bc%85/', 'http://％/',
  'http://％41.com/', 'http://a％2Fb/', 'http://\ufffd/', 'http://\ue000/', 'http://\u{e0001}/', 'http://\u0378/',
  'http://\u2488.com/', 'http://\u2474/', 'http://\u00bc/', 'http://\u2122/', 'http://\u210c/', 'http://\u00b7/',
  'http://l\u00b7l/', 'http://a\u0375b/', 'http://\u0375\u03b1/', 'http://\u30fb/', 'http://\u30fb\u30a2/',
  'http://\u0660\u06f0/', 'http://\uff0e/', 'http://a\uff0eb/', 'http://\u2024/', 'http://\u0130.com/',
  'http://\u1e9e.de/', 'http://\u00df\u00df/', 'http://\u03c2\u03c3/', 'http://Ǆ/', 'http://ǅ/', 'http://ﬀ/',
  'http://ℌ/', 'http://①/', 'http://㍱/', 'http://\u{1d400}/', 'http://\u{1f100}/', 'http://\u{1f12a}/',
  'https://\u{10f70}/', 'http://a\u0870b/', 'http://\u0870/', 'http://mañana.com/', 'http://MAÑANA.com/',
  'http://ma\u006e\u0303ana.com/', 'http://\u212b.com/', 'http://\u00c5.com/', 'http://A\u030a.com/', 'http://i\u0307/',
  'sc://mañana/', 'sc://☃/', 'ume://ümlaut/', 'file://ü/x', 'file://xn--n3h/x', 'file://☃/x',
  // Paths, dot segments and percent-encoding.
  'http://h/a/./b', 'http://h/a/../b', 'http://h/a/b/..', 'http://h/a/b/.', 'http://h/..', 'http://h/../../x',
  'http://h/a/%2e/b', 'http://h/a/%2E%2e/b', 'http://h/a/.%2e/b', 'http://h/a/%2e./b', 'http://h/a/%2e%2E',
  'http://h/a/...', 'http://h/a/..../b', 'http://h/a/.x/b', 'http://h/a/..x', 'http://h/.%2f./', 'http://h/%2e%2f',
  'http://h/a\\b\\..\\c', 'sc://h/a\\b\\..\\c', 'sc://h/a/../b', 'sc://h/..', 'sc:/a/../b', 'sc:/..//x', 'sc:/.//x',
  'sc:a/../b', 'http://h//a//b', 'http://h/a b', 'http://h/a"b<c>d`e{f}g^h|i', 'http://h/a#b#c', 'http://h/%',
  'http://h/%zz', 'http://h/%41', 'http://h/ü', 'http://h/☃/😀', "http://h/!$&'()*+,;=:@[]", 'http://h/\u0001\u001f',
  'http://h/a?b?c', 'http://h/a%2fb', 'http://h/~user', 'http://h/.?q', 'http://h/..#f', 'http://h/./.?', 'sc:/a/..',
  'sc://h/.', 'sc://h/./', 'sc://h/../', 'sc://h/a/..', 'ume:path/to', 'ume:/path/../to', 'ume:///x',
  // Queries and fragments.
  'http://h/?a=b&c=d', "http://h/?'", "sc://h/?'", 'http://h/? "<>#x', 'sc://h/? "<>', 'http://h/?ü☃',
  'http://h/?%zz%41', 'http://h/?`{}|^\\', 'http://h/?', 'http://h/#', 'http://h/?#', 'http://h/#?', 'http://h/#a#b',
  'http://h/# "<>`', 'http://h/#ü☃', 'http://h/#%zz', 'http://h/#\u0000\u0001', "http://h/#{}|^'\\[]", 'sc:?q#f',
  'sc:#f', 'sc:?', 'http://h?x', 'http://h#x', 'sc://h?x', 'sc://h#x', 'http://h/?q\u0001\u007f',
  // Opaque paths.
  'mailto:someone@example.com', 'mailto:a@b.c?subject=hi there#x', 'tel:+1-555-0100', 'javascript:alert(1)',
  'javascript:void(0)//\nx', 'data:text/html,<b>hi</b>', 'data:,', 'data:text/plain;base64,SGk=', 'about:blank',
  'about:srcdoc', 'urn:isbn:123', 'sc:a b', 'sc:a\u0001b', 'sc:ü', 'sc:%zz', 'sc:\\x', 'sc:a/b', 'ume:deep-link?x=1',
  'ume:open#frag', 'ume://update-ready', 'news:comp.lang', 'sc:\u007f', 'sc:a b c ',
  'sc:a b ?q', 'sc:a #f', 'sc:a  ?', 'mailto:x ?subject=hi', 'sc: #', 'sc:a\u0001 ?', 'sc:a \t?q',
  // Blob origins.
  'blob:https://example.com/uuid', 'blob:http://example.com:8080/x', 'blob:https://example.com:443/x',
  'blob:ftp://example.com/x', 'blob:ws://example.com/x', 'blob:file:///x', 'blob:null/x', 'blob:blob:https://a/x',
  'blob:', 'blob:sc://h/x', 'blob:https://u:p@h/', 'blob:HTTPS://H/', 'blob:https://[::1]:1/', 'blob:data:,x',
  // File URLs.
  'file:///', 'file://', 'file:', 'file:/', 'file:x', 'file:///x', 'file://h/x', 'file://h', 'file:////x',
  'file:///C:/x', 'file:///C|/x', 'file:/C|/x', 'file:C|/x', 'file:c:', 'file:///c:', 'file:///c|', 'file://C:/x',
  'file://C|/x', 'file://c:', 'file:\\\\C:\\x', 'file:\\\\h\\x', 'file://host/C|/x', 'file:///C:/../..', 'file:///C:/..',
  'file:///C:/a/../..', 'file:///C:/a/../../b', 'file:///C/x', 'file:///CC:/x', 'file:///C:x', 'file:///1:/x',
  'file:///C:?q', 'file:///C:#f', 'file://h:80/x', 'file://u@h/x', 'file://[::1]:1/', 'file://%41/', 'file://1.2.3.4/',
  'file://0x7f.1/', 'file://a b/', 'file://h/%2e%2e/x', 'file:///%2e%2e/x', 'file://localhost/C:/x', 'file:c:\\x',
  'FILE:///X', 'file:..', 'file:.', 'file:///./C:/', 'file:///C:/./', 'file:/C:', 'file://C|', 'file:///a/C:',
];

// References, each resolved against every base.
const REFERENCES = [
  'x', './x', '../x', '../../../../x', '/x', '//x', '//x/y', '///x', '\\x', '\\\\x', '?q', '#f', '', '.', '..',
  '../..', 'x?q#f', 'C:', 'C|', 'C:/x', '/C:', '/C|/x', '//C:/x', 'D:/x', '..\\x', './/x', ';x', 'x:y', 'http:x',
  'https:x', 'file:x', 'sc:x', 'http:/x', 'http:\\\\x', 'HTTP:/x', 'ftp:x', '//[::1]/x', '//h:99999/', '//@/',
  '/..', '/.//x', '?', '#', '//', '/', 'a/b/../c', '%2e%2e/x', '%2e/x', 'ü', '#ü', '?ü', ' x ', '\tx\n', '//☃/',
  '//xn--/', 'ume:x', 'about:blank#x', 'blob:x', 'data:x', '//u:p@/', 'file:..', 'file:/..', 'file:C:',
];

// Systematic combinations of URL parts.
const SCHEMES = ['http', 'https', 'ws', 'wss', 'ftp', 'file', 'ume', 'sc', 'data', 'blob', 'HTTP', 'Ume'];
const AUTHORITIES = ['', '//', '//h', '//H.Example', '//u:p@h:81', '//u@h', '//h:', '//h:443', '//h:80',
  '//[::1]', '//1.2.3.4', '//0x7f.1', '//ü.com', '//xn--n3h', '///', '//localhost', '//%41', '\\\\h', '//a b'];
const PATHS = ['', '/', '/a/b', '/a/../b', '/./a', 'a/b', '/%2e%2e/x', '/C:/x', '/C|', '\\a\\b', '/ü', '/a b', '//x'];
const QUERIES = ['', '?', '?a=b', "?'x'", '?ü', '? #', '?%zz'];
const FRAGMENTS = ['', '#', '#f', '#a b', '#ü', '#`'];

// Deterministic pseudo-random numbers (mulberry32).
function random_source(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const random = random_source(20240611);
const pick = (items) => items[Math.floor(random() * items.length)];

function systematic() {
  const inputs = [];
  for (const scheme of SCHEMES) {
    for (const authority of AUTHORITIES) {
      for (const path of PATHS) {
        inputs.push(`${scheme}:${authority}${path}${pick(QUERIES)}${pick(FRAGMENTS)}`);
      }
    }
  }
  return inputs;
}

const MUTATION_PIECES = ['/', '\\', '?', '#', '%', '%2e', '%41', '%zz', '@', ':', '[', ']', '.', '..', ' ', '\t',
  '\n', '0', '0x', '9', 'a', 'Z', 'ü', 'ß', 'ς', '☃', '😀', '\u200d', '\u05d0', '\u0661', '\u3002', 'xn--', '|',
  '^', "'", '"', '<', '`', '{', '\u0000', '\u007f', '\u00ad', 'Ａ', '-', '_', '~', '&', '='];

function mutate(input) {
  const chars = Array.from(input);
  const edits = 1 + Math.floor(random() * 3);
  for (let i = 0; i < edits; ++i) {
    const at = Math.floor(random() * (chars.length + 1));
    const kind = random();
    if (kind < 0.4) chars.splice(at, 0, pick(MUTATION_PIECES));
    else if (kind < 0.7) chars.splice(at, 1);
    else chars.splice(at, 1, pick(MUTATION_PIECES));
  }
  return chars.join('');
}

// What the URL API shows of a parse: the getters of URL.prototype over the
// reference's URL record, in the order the corpus records them.
function reference_answer(input, base) {
  let base_record;
  if (base !== undefined) {
    base_record = reference.basicURLParse(base);
    if (base_record === null) return { failure: true };
  }
  const url = reference.basicURLParse(input, { baseURL: base_record });
  if (url === null) return { failure: true };
  const hostname = url.host === null ? '' : reference.serializeHost(url.host);
  const port = url.port === null ? '' : reference.serializeInteger(url.port);
  return {
    href: reference.serializeURL(url),
    origin: reference.serializeURLOrigin(url),
    protocol: `${url.scheme}:`,
    username: url.username,
    password: url.password,
    host: port === '' ? hostname : `${hostname}:${port}`,
    hostname,
    port,
    pathname: reference.serializePath(url),
    search: url.query === null || url.query === '' ? '' : `?${url.query}`,
    hash: url.fragment === null || url.fragment === '' ? '' : `#${url.fragment}`,
  };
}

// Node's href, or null when Node's URL refuses the input.
function node_href(input, base) {
  try {
    return (base === undefined ? new URL(input) : new URL(input, base)).href;
  } catch {
    return null;
  }
}

function build() {
  const seen = new Set();
  const cases = [];
  const add = (input, base) => {
    const key = JSON.stringify([input, base]);
    if (seen.has(key)) return;
    seen.add(key);
    cases.push({ input, ...(base === undefined ? {} : { base }), ...reference_answer(input, base),
      node: node_href(input, base) });
  };
  for (const input of [...HAND_PICKED, ...REFERENCES, ...BASES]) add(input);
  for (const base of BASES) for (const input of REFERENCES) add(input, base);
  for (const input of systematic()) add(input);
  for (let i = 0; i < 3500; ++i) add(mutate(pick(HAND_PICKED)));
  for (let i = 0; i < 2000; ++i) add(mutate(pick(REFERENCES)), pick(BASES));
  return cases;
}

const cases = build();
const node_departs = cases.filter((c) => c.node !== (c.failure ? null : c.href)).length;
mkdirSync(dirname(out), { recursive: true });
// One case a line keeps the file readable.
const lines = cases.map((c) => JSON.stringify(c)).join(',\n');
writeFileSync(out, `{"reference": "whatwg-url ${reference_version}", "node": "${process.version}", "cases": [\n${lines}\n]}\n`);
console.log(`${cases.length} cases written to ${out}; Node ${process.version} departs from ` +
  `whatwg-url ${reference_version} on ${node_departs}`);
