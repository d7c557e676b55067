#!/usr/bin/env node
// Checks the imports of the page (frontend/src): each file imports only its own layer and the
// layers below it, a screen never imports another screen's folder, and no import goes round in a
// circle. Usage: check-page-layers.mjs [src folder]; prints each fault and exits 1 when there is one.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const frontendDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../frontend');

/**
 * The page's layers from the bottom. A path ending in "/" is a folder, any other a file. In a
 * layer with `ownFolders`, each folder directly below it stands alone: its files import none of
 * its siblings' files, only the layers below.
 */
export const PAGE_LAYERS = [
  { name: 'resources', paths: ['assets/', 'styles/', 'vite-env.d.ts'] },
  { name: 'bridge', paths: ['bridge/'] },
  { name: 'logic', paths: ['logic/'] },
  { name: 'ui', paths: ['ui/'] },
  { name: 'shared screen model', paths: ['screens/shared/'] },
  { name: 'screens', paths: ['screens/'], ownFolders: true },
  { name: 'app', paths: ['app/'] },
  { name: 'entry', paths: ['main.tsx'] },
];

const SOURCE_EXTENSIONS = ['.ts', '.tsx'];
const RESOLVED_SUFFIXES = ['', '.ts', '.tsx', '.d.ts', '/index.ts', '/index.tsx'];

/** Where a file of the page stands: its layer's index and the unit inside it; null outside every layer. */
export function placeOf(relative) {
  for (const [index, layer] of PAGE_LAYERS.entries()) {
    for (const entry of layer.paths) {
      const inside = entry.endsWith('/') ? relative.startsWith(entry) : relative === entry;
      if (!inside) continue;
      if (!layer.ownFolders) return { index, unit: layer.name };
      const rest = relative.slice(entry.length).split('/');
      return { index, unit: rest.length > 1 ? entry + rest[0] : null };
    }
  }
  return null;
}

function sourceFiles(dir) {
  const found = [];
  for (const name of readdirSync(dir).sort()) {
    const full = path.join(dir, name);
    if (statSync(full).isDirectory()) found.push(...sourceFiles(full));
    else if (SOURCE_EXTENSIONS.some((extension) => name.endsWith(extension))) found.push(full);
  }
  return found;
}

/** Every module a file names: static imports and re-exports, `import()` in code and in types. */
function importsOf(ts, file) {
  const text = readFileSync(file, 'utf8');
  const kind = file.endsWith('.tsx') ? ts.ScriptKind.TSX : ts.ScriptKind.TS;
  const source = ts.createSourceFile(file, text, ts.ScriptTarget.Latest, true, kind);
  const found = [];
  const add = (literal) => {
    if (literal && ts.isStringLiteralLike(literal)) {
      found.push({ specifier: literal.text, line: source.getLineAndCharacterOfPosition(literal.getStart()).line + 1 });
    }
  };
  const visit = (node) => {
    if (ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) add(node.moduleSpecifier);
    else if (ts.isImportEqualsDeclaration(node) && ts.isExternalModuleReference(node.moduleReference)) {
      add(node.moduleReference.expression);
    } else if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword) add(node.arguments[0]);
    else if (ts.isImportTypeNode(node) && ts.isLiteralTypeNode(node.argument)) add(node.argument.literal);
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

function resolve(from, specifier) {
  const base = path.resolve(path.dirname(from), specifier);
  for (const suffix of RESOLVED_SUFFIXES) {
    const candidate = base + suffix;
    if (existsSync(candidate) && statSync(candidate).isFile()) return candidate;
  }
  return null;
}

/** One circle through the given group of files that reach each other, as a path back to its start. */
function circleThrough(group, edges) {
  const members = new Set(group);
  const start = group[0];
  const before = new Map([[start, null]]);
  const queue = [start];
  while (queue.length > 0) {
    const file = queue.shift();
    for (const next of edges.get(file)) {
      if (next === start) {
        const circle = [start];
        for (let at = file; at !== null; at = before.get(at)) circle.unshift(at);
        return circle;
      }
      if (members.has(next) && !before.has(next)) {
        before.set(next, file);
        queue.push(next);
      }
    }
  }
  return [start, start];
}

/** The groups of files that import each other round a circle (Tarjan's strongly connected components). */
function circles(edges) {
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const groups = [];
  let counter = 0;
  const connect = (file) => {
    index.set(file, counter);
    low.set(file, counter);
    counter += 1;
    stack.push(file);
    onStack.add(file);
    for (const next of edges.get(file)) {
      if (!index.has(next)) {
        connect(next);
        low.set(file, Math.min(low.get(file), low.get(next)));
      } else if (onStack.has(next)) {
        low.set(file, Math.min(low.get(file), index.get(next)));
      }
    }
    if (low.get(file) !== index.get(file)) return;
    const group = [];
    let member;
    do {
      member = stack.pop();
      onStack.delete(member);
      group.unshift(member);
    } while (member !== file);
    if (group.length > 1 || edges.get(file).has(file)) groups.push(group);
  };
  for (const file of edges.keys()) if (!index.has(file)) connect(file);
  return groups;
}

/** The layer faults of the page under `srcDir`, one text each; none when its imports keep the layers. */
export function checkPageLayers(srcDir, ts = loadTypeScript()) {
  const top = path.resolve(srcDir);
  const name = (file) => path.relative(top, file).split(path.sep).join('/');
  const faults = [];
  const edges = new Map();
  const files = sourceFiles(top);
  for (const file of files) edges.set(file, new Set());

  for (const file of files) {
    const here = placeOf(name(file));
    if (here === null) {
      faults.push(`${name(file)}: stands in no layer`);
      continue;
    }
    if (here.unit === null) {
      faults.push(`${name(file)}: stands in no screen's folder`);
      continue;
    }
    for (const { specifier, line } of importsOf(ts, file)) {
      if (!specifier.startsWith('.')) continue;
      const target = resolve(file, specifier);
      const where = `${name(file)}:${line}`;
      if (target === null) {
        faults.push(`${where}: '${specifier}' names no file`);
        continue;
      }
      // The shell's own files (the injected bridge's types) are below the whole page.
      if (path.relative(top, target).startsWith('..')) continue;
      if (edges.has(target)) edges.get(file).add(target);
      const there = placeOf(name(target));
      if (there === null || there.unit === null) continue; // reported as a file of its own
      const layer = PAGE_LAYERS[here.index].name;
      if (there.index > here.index) {
        faults.push(`${where}: ${layer} imports ${name(target)}, of the higher layer ${PAGE_LAYERS[there.index].name}`);
      } else if (there.index === here.index && there.unit !== here.unit) {
        faults.push(`${where}: ${here.unit} imports ${name(target)}, of its sibling ${there.unit}`);
      }
    }
  }

  for (const group of circles(edges)) {
    faults.push(`circle: ${circleThrough(group, edges).map(name).join(' -> ')}`);
  }
  return faults;
}

/** The TypeScript compiler of the front end's own packages, used here only as a parser. */
export function loadTypeScript() {
  return createRequire(path.join(frontendDir, 'package.json'))('typescript');
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const srcDir = process.argv[2] ?? path.join(frontendDir, 'src');
  const faults = checkPageLayers(srcDir);
  for (const fault of faults) console.error(fault);
  if (faults.length > 0) {
    console.error(`${faults.length} import fault(s) in the page's layers`);
    process.exit(1);
  }
  console.log('page layers: no upward, sibling or circular import');
}
