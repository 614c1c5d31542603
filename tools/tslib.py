"""Reading and writing Qt translation files in one stable layout (contexts sorted by name)."""
import os
import xml.etree.ElementTree as ET


def esc(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&apos;"))


def load(path):
    contexts = {}
    if not os.path.exists(path):
        return contexts
    tree = ET.parse(path)
    for ctx in tree.getroot().findall("context"):
        name = ctx.findtext("name") or ""
        messages = contexts.setdefault(name, [])
        for msg in ctx.findall("message"):
            src = msg.findtext("source") or ""
            tr = msg.findtext("translation") or ""
            comment = msg.findtext("comment")
            messages.append([src, tr, comment])
    return contexts


def save(path, language, contexts):
    out = ['<?xml version="1.0" encoding="utf-8"?>', '<!DOCTYPE TS>', '<TS version="2.1" language="%s">' % language]
    for name in sorted(contexts):
        out.append("<context>")
        out.append("    <name>%s</name>" % esc(name))
        for src, tr, comment in contexts[name]:
            out.append("    <message>")
            out.append("        <source>%s</source>" % esc(src))
            if comment:
                out.append("        <comment>%s</comment>" % esc(comment))
            out.append("        <translation>%s</translation>" % esc(tr))
            out.append("    </message>")
        out.append("</context>")
    out.append("</TS>")
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    os.replace(tmp, path)
