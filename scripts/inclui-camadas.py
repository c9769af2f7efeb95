#!/usr/bin/env python3
"""Rewrites bare quoted includes of the layers' headers as "layer/Header.h". Idempotent."""
import pathlib
import re
import sys

raiz = pathlib.Path(__file__).resolve().parent.parent
camadas = ["db", "merge", "cli", "app", "tools"]
onde = {}
for c in camadas:
    for h in (raiz / c).glob("*.h"):
        onde.setdefault(h.name, []).append(c)

padrao = re.compile(r'^(\s*#\s*include\s+)"([^"/]+)"', re.M)
mudados = 0
for pasta in camadas + ["tests", "bench"]:
    for arquivo in (raiz / pasta).rglob("*"):
        if arquivo.suffix not in (".h", ".cpp") or "build" in arquivo.parts:
            continue
        texto = arquivo.read_text(encoding="utf-8")

        def troca(m):
            nome = m.group(2)
            lugares = onde.get(nome, [])
            if len(lugares) != 1:
                return m.group(0)
            return f'{m.group(1)}"{lugares[0]}/{nome}"'

        novo = padrao.sub(troca, texto)
        if novo != texto:
            arquivo.write_text(novo, encoding="utf-8")
            mudados += 1
print(f"{mudados} files rewritten", file=sys.stderr)
