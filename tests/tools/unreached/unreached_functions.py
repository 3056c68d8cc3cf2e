#!/usr/bin/env python3
"""Lists the functions of the system's own code that no program or component keeps.

unreached_functions.py ROOT BUILD: BUILD is a build made by unreached_functions.sh (function
sections, --gc-sections, a <output>.map beside every linked program and component). Prints the
count (functions written in the source: one file and line, its template instances and
constructor variants together; what is left out is told in unreached_functions.sh), the programs and components counted, the count per folder and then every
unreached function as `folder<TAB>file:line<TAB>name`.
"""
import collections
import json
import os
import re
import subprocess
import sys

root = os.path.realpath(sys.argv[1])
build = os.path.realpath(sys.argv[2])


def is_test_path(path):
    parts = path.split('/')
    return 'tests' in parts or 'fuzz' in parts


# The links of the build and their inputs, from build.ninja: archives with their objects, and
# the programs and components with theirs.
link_rule = re.compile(r'^build (\S+): (CXX|C)_(STATIC_LIBRARY|EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)_LINKER__\S+ (.*)$')
archives = {}
links = {}
with open(os.path.join(build, 'build.ninja')) as ninja:
    for line in ninja:
        m = link_rule.match(line.rstrip('\n'))
        if not m:
            continue
        output, kind = m.group(1), m.group(3)
        inputs = m.group(4).split(' | ')[0].split(' || ')[0].split()
        objects = [i for i in inputs if i.endswith('.o')]
        if kind == 'STATIC_LIBRARY':
            archives[output] = objects
        else:
            links[output] = objects

# Where each object's source is, and the folder it was compiled in.
sources = {}
compile_dirs = {}
for entry in json.load(open(os.path.join(build, 'compile_commands.json'))):
    m = re.search(r' -o (\S+)', entry['command'])
    if m:
        o = os.path.normpath(m.group(1))
        sources[o] = os.path.realpath(os.path.join(entry['directory'], entry['file']))
        compile_dirs[o] = entry['directory']


def relative(path):
    return os.path.relpath(path, root)


# A program or component counts when its own objects are neither test code nor a helper program
# of the tests or the build (a tools/ folder inside a folder: the tag grid's dump, the resource
# packer).
def is_helper_program(path):
    return is_test_path(path) or 'tools' in path.split('/')[1:-1]


counted = {}
for output, objects in links.items():
    own = [relative(sources[o]) for o in objects if o in sources]
    if own and not all(is_helper_program(s) for s in own):
        counted[output] = objects

# The sections each counted link kept: (object, section).
member = re.compile(r'^(.*)\((.*)\)$')
archive_members = {}
for archive, objects in archives.items():
    by_name = collections.defaultdict(list)
    for o in objects:
        by_name[os.path.basename(o)].append(o)
    archive_members[archive] = by_name


def objects_of(map_file_name):
    m = member.match(map_file_name)
    if m and m.group(1) in archive_members:
        return archive_members[m.group(1)].get(m.group(2), [])
    return [os.path.normpath(map_file_name)]


kept = set()
input_section = re.compile(r'^ (\.text\S*)(?:\s+0x[0-9a-f]+\s+0x[0-9a-f]+\s+(\S.*))?$')
address_line = re.compile(r'^\s+0x[0-9a-f]+\s+0x[0-9a-f]+\s+(\S.*)$')
missing = []
for output in counted:
    path = os.path.join(build, output + '.map')
    if not os.path.exists(path):
        missing.append(output)
        continue
    in_memory_map = False
    pending = None
    with open(path, errors='replace') as lines:
        for line in lines:
            line = line.rstrip('\n')
            if not in_memory_map:
                in_memory_map = line.startswith('Linker script and memory map')
                continue
            if pending is not None:
                m = address_line.match(line)
                if m:
                    for o in objects_of(m.group(1)):
                        kept.add((o, pending))
                pending = None
                continue
            m = input_section.match(line)
            if m:
                if m.group(2):
                    for o in objects_of(m.group(2)):
                        kept.add((o, m.group(1)))
                else:
                    pending = m.group(1)
if missing:
    sys.exit('no link map for ' + ', '.join(sorted(missing)) + ': build again with unreached_functions.sh')

# Every function of the system's objects, with its section and place. A function's parts and
# clones (.cold, .constprop, .isra, .part) count as the function: it is reached when one of them
# is kept.
all_objects = sorted({o for objs in list(archives.values()) + list(counted.values()) for o in objs})
symbols = {}  # key -> [symbol, file, line, reached]
symbol_line = re.compile(r'^[0-9a-f]+ (.{7}) (\.text\S*)\t[0-9a-f]+ (?:\S+ )?(\S+)$')
for o in all_objects:
    source = sources.get(o)
    if source is None or is_test_path(relative(source)):
        continue
    path = os.path.join(build, o)
    table = subprocess.run(['objdump', '-t', path], capture_output=True, text=True, check=True).stdout
    # An object ccache gives back from another checkout's build (the base folder is set and the
    # folder is not hashed) carries that build's folder as its debug information's folder, and
    # every place of it would name the other checkout: the places are read against this build's
    # folder instead (the sources compiled are the same, so the lines are right).
    info = subprocess.run(['readelf', '--debug-dump=info', '--dwarf-depth=1', path], capture_output=True,
                          text=True, check=True).stdout
    m = re.search(r'DW_AT_comp_dir\s*:(?: \(.*?\):)? (\S.*)$', info, re.M)
    if not m:
        sys.exit(f'no debug information in {o}: build again with unreached_functions.sh')
    compiled_in = m.group(1).rstrip('/') + '/'
    here = compile_dirs[o].rstrip('/') + '/'
    places = {}
    for line in subprocess.run(['nm', '-l', '--defined-only', path], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        fields = line.split('\t')
        if len(fields) == 2:
            head = fields[0].split()
            if len(head) == 3:
                place = fields[1]
                if place.startswith(compiled_in):
                    place = here + place[len(compiled_in):]
                places[head[2]] = place
    # Any place still naming the same source in another folder would drop the object's functions
    # from the count unseen: refused.
    elsewhere = {f for f in (os.path.realpath(p.rpartition(':')[0]) for p in places.values())
                 if f != source and f.endswith('/' + relative(source))}
    if elsewhere:
        sys.exit(f'{o}: its debug information names {sorted(elsewhere)[0]}, not {source}')
    for line in table.splitlines():
        m = symbol_line.match(line)
        if not m or m.group(1)[6] != 'F':
            continue
        local, section, name = m.group(1)[0] == 'l', m.group(2), m.group(3)
        base = name.split('.')[0]
        key = (o, base) if local else base
        entry = symbols.get(key)
        if entry is None:
            file, _, number = places.get(name, '').rpartition(':')
            entry = symbols[key] = [base, os.path.realpath(file) if file else source, number, False]
        if (o, section) in kept:
            entry[3] = True

bases = [e[0] for e in symbols.values()]
demangled = dict(zip(bases, subprocess.run(['c++filt'], input='\n'.join(bases), capture_output=True, text=True,
                                           check=True).stdout.splitlines()))
# Functions of the compiler's and other libraries' headers (the standard library, Qt) are not the
# system's, whatever object holds them.
# The optional first word is a template instance's return type (never part of the parameters).
foreign = re.compile(r'^(?:[^\s(<]+ )?(?:std::|__gnu_cxx::|__cxxabiv1::|QtPrivate::|Q[A-Z]\w*(?:<|::))')



def simple_name(name):
    # The function's own name: the last part of its qualified name, without template arguments.
    depth, end = 0, len(name)
    for i, c in enumerate(name):
        if c in '<(':
            if c == '(' and depth == 0 and i > 0:
                end = i
                break
            depth += 1
        elif c in '>)':
            depth -= 1
    parts, depth, part = [], 0, ''
    for c in name[:end]:
        if c == '<':
            depth += 1
        elif c == '>':
            depth -= 1
        elif depth == 0:
            part += c
    return part.split('::')[-1].split(' ')[-1].lstrip('~')


lines_of = {}


def source_lines(path):
    if path not in lines_of:
        try:
            with open(path, errors='replace') as text:
                lines_of[path] = text.read().split('\n')
        except OSError:
            lines_of[path] = []
    return lines_of[path]


# The repository's headers, not those of any build folder (generated ones, other builds' copies).
headers = [os.path.join(d, f) for d, _, fs in os.walk(root)
           if not d.startswith(build) and not relative(d).startswith('build') and '/.' not in d
           for f in fs if f.endswith('.h')]


def true_place(file, number, name):
    # The line tables of an object sometimes name the object's source for a function of a header
    # it includes (the line is right): the header whose line names the function is taken then.
    simple = simple_name(name)
    if not simple or not number.isdigit() or '{lambda' in name:
        return file
    line = int(number)

    def names_it(path):
        text = source_lines(path)
        return 0 < line <= len(text) and simple in text[line - 1]

    if names_it(file):
        return file
    found = [h for h in headers if names_it(h)]
    return found[0] if len(found) == 1 else file


def compiler_made(file, number, name):
    # A function nobody wrote: line 0 (the compiler's own), or a constructor, destructor or
    # assignment the compiler declared for a class, which the line tables place on the class's
    # head. Such a function can be neither wired nor removed; it is left out.
    if not number.isdigit() or int(number) == 0:
        return True
    simple = simple_name(name)
    special = simple == 'operator=' or '::~' in name.split('(')[0] or \
        re.search(r'(\w+)(?:<[^()]*>)?::\1(?:<[^()]*>)?\(', name.split('(')[0] + '(') is not None
    if not special:
        return False
    text = source_lines(file)
    line = int(number)
    head = text[line - 1] if 0 < line <= len(text) else ''
    return re.match(r'\s*(?:template\s*<.*>\s*)?(?:class|struct)\s', head) is not None and '(' not in head


def empty_destructor(file, number, name):
    # A destructor with nothing to do (`= default` or `{}` on its line, an interface's mostly):
    # calls to it are left out by the compiler, so its section is never kept; it is not code that
    # no program reaches.
    if '::~' not in name.split('(')[0] or not number.isdigit():
        return False
    text = source_lines(file)
    line = int(number)
    return 0 < line <= len(text) and re.search(r'=\s*default|\{\s*\}', text[line - 1]) is not None


# One function of the source is one place (file and line): template instances and the
# constructor and destructor variants are reached when one of them is.
functions = {}  # place -> [names, reached]
for base, file, number, reached in symbols.values():
    name = demangled.get(base, base)
    if file.startswith(root + '/') and not foreign.match(name):
        file = true_place(file, number, name)
    if not file.startswith(root + '/') or file.startswith(build + '/') or is_test_path(relative(file)):
        continue
    if foreign.match(name):
        continue
    if empty_destructor(file, number, name) or compiler_made(file, number, name):
        continue
    place = (relative(file), int(number))
    entry = functions.setdefault(place, [set(), False])
    entry[0].add(name)
    entry[1] = entry[1] or reached


def folder(file):
    parts = file.split('/')
    return '/'.join(parts[:2]) if len(parts) > 2 else parts[0]


rows = sorted((folder(place[0]), place[0], place[1] if isinstance(place[1], int) else 0, min(names, key=len),
               len(names)) for place, (names, reached) in functions.items() if not reached)
print(f'unreached functions: {len(rows)} of {len(functions)} functions of the system\'s code '
      f'in {len(counted)} programs and components')
print('programs and components: ' + ' '.join(sorted(os.path.basename(o) for o in counted)))
per_folder = collections.Counter(r[0] for r in rows)
for name, count in per_folder.most_common():
    print(f'{count:6d}  {name}')
print()
for f, file, number, name, instances in rows:
    more = f' ({instances} instances)' if instances > 1 else ''
    print(f'{f}\t{file}:{number}\t{name}{more}')
