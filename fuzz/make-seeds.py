#!/usr/bin/env python3
"""Writes the seed corpora under corpus/<target>/ from the documents the tests use.

Run it again after changing a seed here; the files it writes are kept in the repository.
Input layouts are described in FuzzInput.h."""

import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
DECL = b'<?xml version="1.0" encoding="UTF-8"?>'


def reply(id_, action, body=b""):
    return (DECL + b'<ZentSearchReply MessageID="%s"><Result Action="%s">' % (str(id_).encode(), action)
            + body + b"</Result></ZentSearchReply>")


def frame(id_, document, length=None):
    return struct.pack(">ii", id_, len(document) if length is None else length) + document


def stream(flags, pieces, data):
    """The stream layout: flags, the count of piece sizes, the sizes, then the bytes."""
    return bytes([flags, len(pieces)] + [p - 1 for p in pieces]) + data


def request(id_, action, body=b"", kind=1):
    name = b' IndexerName="ZentBinIndexer"' if kind == 1 else b""
    head = DECL + b'<ZentSearchMessage MessageID="%d" Action="%s"%s' % (id_, action, name)
    return head + (b">" + body + b"</ZentSearchMessage>" if body else b"/>")


COLS = b'<Cols><Col id="4" Type="name"/><Col id="3" Type="binpath"/></Cols>'
ROW_A = b'<Mob><V cid="3">/bins/a</V><V cid="4">a</V></Mob>'
ROW_B = b'<Mob><V cid="3">/bins/b</V><V cid="4">b</V></Mob>'
SERVICE_PAGE = (b'<Col id="1" Type="binpath"/><Col id="2" Type="name"/>'
                b'<Mob><V cid="1">Town/Market square</V><V cid="2">Market square</V></Mob>')
BINS = (b'<Bin NumAudio="12" NumIndexed="10">Dailies</Bin>'
        b'<Bin NumIndexed="3" NumAudio="4">B\xc3\xa4nder</Bin><Bin NumAudio="x">B</Bin>')
VALUES = b"<Property>Languages</Property><V>de</V><V></V><V>fr</V>"
ERROR = b"<ErrorDescription>no such bin</ErrorDescription>"

SEEDS = {
    "findmob_reply": {
        "completed": reply(7, b"ActionCompleted", COLS + ROW_A + ROW_B),
        "partial-then-completed": reply(7, b"ActionPartialResult", COLS + ROW_A) + b"\0"
        + reply(7, b"ActionCompleted", ROW_B),
        "service-page": reply(7, b"ActionCompleted", SERVICE_PAGE),
        "loose-value": reply(7, b"ActionCompleted", COLS + b'<V cid="3">/loose</V>' + ROW_A),
        "error": reply(7, b"Error", ERROR),
        "no-action": b'<ZentSearchReply MessageID="7"><Result>' + ROW_A + b"</Result></ZentSearchReply>",
    },
    "indexstats_reply": {
        "completed": reply(7, b"ActionCompleted", BINS),
        "partial": reply(7, b"ActionPartialResult", BINS),
        "error": reply(7, b"Error", ERROR),
        "no-root": b"<ZentSearchReply><Bin>X</Bin></ZentSearchReply>",
        "broken-off": reply(7, b"ActionCompleted", BINS)[:120],
    },
    "property_reply": {
        "completed": reply(7, b"ActionCompleted", VALUES),
        "partial-then-completed": reply(7, b"ActionPartialResult", b"<V>x</V>") + b"\0"
        + reply(7, b"ActionCompleted", b"<V>de</V>"),
        "error": reply(7, b"Error", ERROR),
        "nested": reply(7, b"ActionCompleted", b"<a><V/><V/><b><V>in</V></b></a>"),
    },
    "sendxml_reply": {
        "two": reply(7, b"ActionPartialResult", b"<x/>") + b"\0" + reply(7, b"ActionCompleted"),
        "any-bytes": b"\xff\xfe<not xml",
    },
    "sendxml_request": {
        "with-declaration": request(42, b"GetStats"),
        "without-declaration": b'<ZentSearchMessage MessageID="42" Action="Ping"/>',
        "negative-id": request(-5, b"Query", b"<Mob>a</Mob>"),
        "no-id": DECL + b'<ZentSearchMessage Action="Ping"/>',
        "other-root": DECL + b'<Other MessageID="1"/>',
        "nested-root": b'<a><ZentSearchMessage MessageID="9" Action="x"/></a>',
    },
}

INTAKE_FRAMES = (frame(1, request(1, b"Query", b"<Mob>market</Mob><Col></Col><SearchBins>1</SearchBins>"))
                 + frame(2, request(2, b"GetStats"))
                 + frame(3, request(3, b"SetProperty", b"<Property>LanguageID</Property><V>de &amp; fr</V>"))
                 + frame(4, request(4, b"GetProperty", b"<Property>LanguageID</Property>"))
                 + frame(5, request(5, b"SetHostBins", b"<Host>h</Host><Bin>Town</Bin><Bin>B-Roll/Night</Bin>"))
                 + frame(6, request(6, b"GetProperty", b"<Property>HostBins</Property>"))
                 + frame(1, request(1, b"Cancel")))
SEEDS["service_intake"] = {
    "every-action": stream(0, [], INTAKE_FRAMES),
    "every-action-search-split": stream(2, [3, 5, 17], INTAKE_FRAMES),
    "phonetic-query": stream(1, [], frame(9, request(9, b"Query", b"<Mob>smyth</Mob>", kind=2))),
    "empty-query": stream(2, [1], frame(9, request(9, b"Query", b"<Mob></Mob>", kind=3))),
    "bad-requests": stream(0, [], frame(1, b"<?xml") + frame(2, request(3, b"GetStats"))
                           + frame(4, request(4, b"Nope")) + frame(5, b"<Other/>")
                           + frame(6, b"")),
    "negative-length": stream(0, [], frame(2, request(2, b"GetStats")) + frame(3, b"", length=-1)),
    "oversized-length": stream(0, [], frame(3, b"", length=0x7fffffff)),
    # Once answered with an error text that quoted the NUL bytes, which made the reply itself
    # ill-formed.
    "control-characters-quoted": stream(1, [], frame(9, b'<?xm\0\0l version="1.0"?>'
                                                     b'<ZentSearchMessage MessageID="9" Action="Query"/>')),
}

# Ids 1 to 6 wait for replies: 1 search, 2 statistics, 3 property, 4 raw XML, 5 plain, 6 search.
# Bit i of the flags cancels request i + 1 once it is written.
ALL_REPLIES = (frame(1, reply(1, b"ActionPartialResult", COLS + ROW_A))
               + frame(1, reply(1, b"MessageReceived"))
               + frame(1, reply(1, b"ActionCompleted", ROW_B))
               + frame(2, reply(2, b"ActionCompleted", BINS))
               + frame(3, reply(3, b"ActionCompleted", VALUES))
               + frame(4, reply(4, b"ActionPartialResult")) + frame(4, reply(4, b"ActionCompleted"))
               + frame(5, reply(5, b"Error", ERROR))
               + frame(6, reply(6, b"Whatever")))
SEEDS["reply_stream"] = {
    "every-kind": stream(0, [], ALL_REPLIES),
    "every-kind-bytewise": stream(0, [1], ALL_REPLIES[:400]),
    "header-split-3-5": stream(0, [3, 5, 200], ALL_REPLIES),
    "cancelled-partial": stream(0b100001, [], frame(1, reply(1, b"ActionPartialResult", COLS + ROW_A))
                                + frame(6, reply(6, b"ActionCompleted"))),
    "id-mismatch": stream(0, [], frame(2, reply(7, b"ActionCompleted", BINS))
                          + frame(99, reply(99, b"ActionCompleted"))),
    "zero-length": stream(0, [], frame(2, b"") + frame(2, reply(2, b"ActionCompleted"))),
    "no-envelope": stream(0, [], frame(3, b"<ZentSearchReply/>") + frame(3, b"\xff\xfe")
                          + frame(3, reply(3, b"", VALUES))),
    "negative-length": stream(0, [], frame(5, b"", length=-8) + frame(5, reply(5, b"ActionCompleted"))),
    "announced-beyond": stream(0, [], frame(2, reply(2, b"ActionCompleted"), length=100000)),
    "signed-id": stream(0, [], frame(-1, reply(-1, b"ActionCompleted"))
                        + frame(4, reply(4294967300, b"ActionCompleted"))),
}


# Replies for the entries target: every payload kind, and the envelopes where the two entries
# could part (a "Result" before a nested envelope, an unreadable rest, an error).
SEEDS["reply_entries"] = {
    "search-partial-then-completed": reply(7, b"ActionPartialResult", COLS + ROW_A) + b"\0"
    + reply(7, b"ActionCompleted", ROW_B),
    "stats-completed": reply(7, b"ActionCompleted", BINS),
    "property-completed": reply(7, b"ActionCompleted", VALUES),
    "error": reply(7, b"Error", ERROR),
    "nested-envelope": DECL + b'<Outer><Result Action="Other"/><ZentSearchReply MessageID="7">'
    b'<Result Action="ActionCompleted">' + BINS + COLS + ROW_A + VALUES + b"</Result></ZentSearchReply></Outer>",
    "two-results": DECL + b'<ZentSearchReply MessageID="7"><Result Action="ActionCompleted">' + BINS
    + b'</Result><ZentSearchReply><Result Action="Error"/></ZentSearchReply></ZentSearchReply>',
    "broken-after-envelope": DECL + b'<ZentSearchReply MessageID="7"><Result Action="ActionCompleted">'
    + COLS + b'<Mob><V cid="3">/bins/a</V',
}


# Replies for the two readers of the worker: the plain forms the strict reader reads itself, each
# next to a form it leaves to the Qt reader (and some that break off or are not XML at all).
SEEDS["plain_reply"] = {
    "search-partial-then-completed": reply(7, b"ActionPartialResult", COLS + ROW_A) + b"\0"
    + reply(7, b"ActionCompleted", ROW_B),
    "stats-completed": reply(7, b"ActionCompleted", BINS),
    "property-completed": reply(7, b"ActionCompleted", VALUES),
    "error": reply(7, b"Error", ERROR),
    "references": reply(7, b"ActionCompleted", COLS + b'<Mob><V cid=\'3\'>a &amp; b &#x263A;&#65;&lt;</V></Mob>'
                        + b'<Bin NumAudio="&#49;2">x&gt;y</Bin><V>&quot;&apos;</V>'),
    "no-declaration-spaces": b' <ZentSearchReply  MessageID = "7" ><Result Action="ActionCompleted" >'
    + BINS + b"</Result ></ZentSearchReply>\n",
    "comment": reply(7, b"ActionCompleted", b"<!-- c -->" + BINS),
    "cdata": reply(7, b"ActionCompleted", COLS + b"<Mob><V cid=\"3\"><![CDATA[/a]]></V></Mob>"),
    "entity": DECL + b'<!DOCTYPE ZentSearchReply [<!ENTITY x "EVIL">]>'
    + reply(7, b"ActionCompleted", b"<V>&x;</V>")[len(DECL):],
    "carriage-return": reply(7, b"ActionCompleted", b"<V>a\r\nb</V><Bin>c\rd</Bin>"),
    "element-in-value": reply(7, b"ActionCompleted", COLS + b'<Mob><V cid="3">a<b/></V></Mob>'),
    "bad-utf8": reply(7, b"ActionCompleted", b"<V>\xc0\xaf</V><Bin>\xed\xa0\x80</Bin>"),
    "broken-off": reply(7, b"ActionCompleted", COLS + ROW_A)[:-12],
    "other-id": reply(8, b"ActionCompleted", BINS),
    "nested-envelope": DECL + b'<Outer><Result Action="Other"/><ZentSearchReply MessageID="7">'
    b'<Result Action="ActionCompleted">' + BINS + COLS + ROW_A + VALUES + b"</Result></ZentSearchReply></Outer>",
    "two-results": DECL + b'<ZentSearchReply MessageID="7"><Result Action="ActionCompleted">' + BINS
    + b'</Result><ZentSearchReply><Result Action="Error"/></ZentSearchReply></ZentSearchReply>',
}

# The kept reader and writer: documents whose first byte says read (even) or write (odd); a
# written text is the rest taken as UTF-16 (little-endian here), with no zero byte in it.
def read_doc(document):
    return b"\x00" + document


def write_text(units):
    return b"\x01" + b"".join(struct.pack("<H", u) for u in units)


SEEDS["kept_state"] = {
    "dtd-then-entity": read_doc(DECL + b'<!DOCTYPE ZentSearchReply [<!ENTITY x "EVIL">]>'
                                + reply(7, b"ActionCompleted", b"<V>&x;</V>")[len(DECL):]) + b"\0"
    + read_doc(DECL + b'<ZentSearchReply MessageID="7"><Result Action="ActionCompleted"><V>&x;</V>'
               b"</Result></ZentSearchReply>"),
    "open-namespace-then-prefix": read_doc(b'<ZentSearchReply xmlns:p="urn:p"><p:Result')
    + b"\0" + read_doc(b'<p:ZentSearchReply MessageID="7"/>'),
    "lone-surrogate-then-request": write_text([0x4141, 0xD801, 0x4242]) + b"\0"
    + write_text([0x4141, 0x4242]),
    "replies-and-requests": read_doc(reply(7, b"ActionCompleted", BINS)) + b"\0"
    + write_text([0x2F41, 0x6F68, 0x656D]) + b"\0" + read_doc(reply(8, b"Error", ERROR)),
}


# Request documents: the kind, the id, the action, then payload elements (FORM, n, text), FORM's
# low bit 0 for n UTF-16 units (little-endian), 1 for n UTF-8 bytes; FORM >> 1 picks the name.
def request_input(kind, id_, action, *elements):
    head = bytes([kind]) + struct.pack(">I", id_ & 0xffffffff) + bytes([len(action)]) + action
    return head + b"".join(elements)


def utf16_element(name, units):
    return bytes([name << 1, len(units)]) + b"".join(struct.pack("<H", u) for u in units)


def utf8_element(name, text):
    return bytes([(name << 1) | 1, len(text)]) + text


SEEDS["request_document"] = {
    "get-stats": request_input(1, 5, b"GetStats"),
    "search-service-query": request_input(3, 12, b"Query", utf8_element(0, b"market & <square>"),
                                          utf8_element(1, b""), utf8_element(6, b"1")),
    "negative-id-escaped-action": request_input(2, -7, b'a"<&>\t\n\rb'),
    "whitespace-in-action": request_input(1, 9, b"x\ty\nz\r"),
    "every-escape-utf16": request_input(1, 3, b"SetProperty", utf16_element(3, [0x3C, 0x3E, 0x26, 0x22, 0x27, 0x09, 0x0A, 0x0D]),
                                        utf16_element(2, [0xE4, 0x20AC, 0xD83D, 0xDE00, 0xFFFD])),
    "control-character": request_input(1, 3, b"SetProperty", utf16_element(2, [0x41, 0x01, 0x42])),
    "lone-high-surrogate": request_input(1, 3, b"SetHostBins", utf16_element(4, [0x2F, 0xD800])),
    "lone-low-surrogate": request_input(1, 3, b"SetHostBins", utf16_element(5, [0xDC00, 0x41])),
    "non-characters": request_input(1, 3, b"SetHostBins", utf16_element(5, [0xFFFE]), utf16_element(5, [0xFFFF])),
    "malformed-utf8": request_input(3, 1, b"Q\xc3", utf8_element(0, b"\xed\xa0\x80 \xff\xc3\xa4\xf0\x9f\x98")),
    "vertical-tab-utf8": request_input(3, 1, b"Query", utf8_element(0, b"a\x0bb\x7f")),
}


def main():
    for target, seeds in SEEDS.items():
        folder = os.path.join(HERE, "corpus", target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for name, data in seeds.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
