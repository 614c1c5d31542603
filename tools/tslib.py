"""Reading and writing Qt translation files in the layout lupdate and Linguist write.

Messages that are not changed keep their text byte for byte (locations, comments, unfinished and
vanished marks, plural forms); new ones are written as lupdate writes them. Contexts are sorted by
name, as lupdate sorts them; messages keep their order, new ones go to the end of their context.
"""
import html
import os
import re

CONTEXT = re.compile(r"<context>\n(.*?)</context>\n", re.S)
NAME = re.compile(r"\A    <name>(.*?)</name>\n", re.S)
MESSAGE = re.compile(r"    <message(?: [^>]*)?>\n.*?\n    </message>\n", re.S)
SOURCE = re.compile(r"<source>(.*?)</source>", re.S)
COMMENT = re.compile(r"\n        <comment>(.*?)</comment>", re.S)
TRANSLATION = re.compile(r"<translation(?: [^>]*)?>(.*?)</translation>|<translation(?: [^>]*)?/>", re.S)


def esc(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&apos;"))


def unesc(text):
    return html.unescape(text)


class Message:
    """One message: its source, comment and translation, and its text as the file has it."""

    def __init__(self, source, translation, comment=None, raw=None):
        self.source = source
        self.comment = comment
        self.raw = raw if raw is not None else self._written(translation)

    @classmethod
    def parse(cls, raw):
        source = SOURCE.search(raw)
        comment = COMMENT.search(raw)
        return cls(unesc(source.group(1)) if source else "", None, unesc(comment.group(1)) if comment else None, raw)

    def _written(self, translation):
        lines = ["    <message>", "        <source>%s</source>" % esc(self.source)]
        if self.comment:
            lines.append("        <comment>%s</comment>" % esc(self.comment))
        lines += ["        <translation>%s</translation>" % esc(translation), "    </message>"]
        return "\n".join(lines) + "\n"

    @property
    def translation(self):
        found = TRANSLATION.search(self.raw)
        return unesc(found.group(1) or "") if found else ""

    def set_translation(self, translation):
        """A finished translation; marks of unfinished or vanished entries go."""
        replacement = "<translation>%s</translation>" % esc(translation)
        if TRANSLATION.search(self.raw):
            self.raw = TRANSLATION.sub(lambda _: replacement, self.raw, count=1)
        else:
            self.raw = self.raw.replace("\n    </message>\n", "\n        %s\n    </message>\n" % replacement)


class TsFile:
    """The contexts of one translation file: name -> list of Message, plus the file's heading."""

    def __init__(self, language):
        self.heading = '<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>\n<TS version="2.1" language="%s">\n' % language
        self.contexts = {}
        # Lines of a context other than its name and messages (a context comment), kept as read.
        self.context_extras = {}

    def messages(self, context):
        return self.contexts.setdefault(context, [])


def load(path, language=""):
    ts = TsFile(language)
    if not os.path.exists(path):
        return ts
    with open(path, encoding="utf-8") as f:
        text = f.read()
    first = text.find("<context>")
    ts.heading = text[:first] if first >= 0 else text[: text.find("</TS>")]
    for body in CONTEXT.findall(text):
        name = NAME.match(body)
        context = unesc(name.group(1)) if name else ""
        rest = body[name.end():] if name else body
        messages = ts.messages(context)
        for raw in MESSAGE.findall(rest):
            messages.append(Message.parse(raw))
        extra = MESSAGE.sub("", rest)
        if extra:
            ts.context_extras[context] = extra
    return ts


def save(path, ts):
    out = [ts.heading]
    for name in sorted(ts.contexts):
        messages = ts.contexts[name]
        if not messages and name not in ts.context_extras:
            continue
        out.append("<context>\n    <name>%s</name>\n" % esc(name))
        out.append(ts.context_extras.get(name, ""))
        out += [message.raw for message in messages]
        out.append("</context>\n")
    out.append("</TS>\n")
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write("".join(out))
    os.replace(tmp, path)
