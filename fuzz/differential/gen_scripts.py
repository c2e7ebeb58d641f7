#!/usr/bin/env python3
"""Random Quilmark scripts for comparing two builds of the interpreter.

The scripts are aimed at what a rewrite of the hot paths (tokenizer,
expression evaluator, variables, loops) can break: every operator at every
precedence level, number and string literals of every shape, the built-in
functions, all statement forms, properties of the sample project's controls,
and code that is passed over.  They make their values visible with MsgBox.

Most scripts are well formed and run to their end: the generator keeps a
static picture of every value (a number with a bound on its size, a text
that can never read as a number, or anything) and only combines values in
ways that cannot fail.  Now and then a script carries one deliberate error
(division by zero, type mismatch, missing parenthesis, stray character,
overflow, a broken block ...) so that the error paths are compared too.
Every loop is bounded by a counter, so every run ends.

Deterministic: script number i of seed s is always the same text, whatever
the count or the Python version (random.Random seeded with a string).

    gen_scripts.py --seed 1 --count 500 --out DIR      # DIR/s00000.qmk ...
    gen_scripts.py --seed 1 --index 17 --out -         # script 17 to stdout
"""

import argparse
import math
import os
import random
import sys

# ---------------------------------------------------------------------------
# Limits the generator keeps to so that the scripts it calls safe are safe.

VAR_BOUND = 1e6          # numeric variables stay within this (plus drift)
ASSIGN_SLACK = 100.0     # an assignment may add this much to the bound
MOD_LIMIT = 2e8          # operands of \ and Mod must fit 32 bits; margin for drift
BIG = 1e250              # any finite number, with a margin below overflow
ERROR_RATE = 0.42        # share of scripts that carry one deliberate error
MAX_NEST = 14            # expression recursion depth
MEASURE_BOUND = 2e6      # what Left/Top/Width/Height can hold after our writes
SMALL = 50.0             # loop bounds and indices

# Precedence levels, loosest first; atoms are above all of them.
P_OR, P_AND, P_CMP, P_CAT, P_ADD, P_MUL, P_POW, P_UNARY, P_ATOM = 1, 2, 3, 4, 5, 6, 7, 8, 9

KEYWORDS = {
    "abs", "and", "as", "beep", "binary", "case", "compare", "control", "dim", "do", "else", "elseif", "end",
    "endif", "exit", "false", "fix", "for", "if", "inputbox", "int", "is", "isnumeric", "isselected", "left",
    "len", "loop", "ltrim", "mid", "mod", "msgbox", "next", "not", "option", "or", "rgb", "right", "round",
    "rtrim", "script", "select", "sgn", "step", "text", "then", "to", "trim", "true", "typeof", "until",
    "variant", "wend", "while",
}

# The built-in sample project: forms and the controls a script can name.
FORM_NAMES = ["Form1", "Form2", "frmAbout"]
CONTROL_NAMES = {
    "text1", "command1", "command2", "frame1", "option1", "picture1", "check1", "image1", "label2", "list1",
    "combo1", "hscroll1", "timer1", "shape1", "line1", "label1", "mnufile", "mnufilenew", "mnufileexit",
    "drive1", "dir1", "file1", "vscroll1", "lbltitle", "cmdok", "form1", "form2", "frmabout", "forms",
    "controls",
}

MEASURES = ["Left", "Top", "Width", "Height"]
# Property kinds: how a property is read and what it may be given.
#   measure: single precision, read back to thousandths
#   int16 / long / enum / bool: whole numbers kept to the property's size
#   text: any value, stored as its text
COMMON = {"Tag": "text", "Name": "name"}
CAPTIONED = dict(COMMON, Caption="text", Enabled="bool", Visible="bool", BackColor="long", ForeColor="long",
                 TabIndex="int16", FontSize="single", **{m: "measure" for m in MEASURES})
BUTTON = {k: v for k, v in CAPTIONED.items() if k != "ForeColor"}   # command buttons have no ForeColor
PROPS = {
    "Text1": dict(COMMON, Text="text", Enabled="bool", Visible="bool", BackColor="long", ForeColor="long",
                  TabIndex="int16", MaxLength="long", FontSize="single", Index="int16",
                  **{m: "measure" for m in MEASURES}),
    "Command1": dict(BUTTON, Value="bool", Index="int16"),
    "Command2": dict(BUTTON, Value="bool"),
    "Frame1": dict(CAPTIONED),
    "Label1": dict(CAPTIONED, Index="int16"),
    "Label2": dict(CAPTIONED),
    "Check1": dict(CAPTIONED, Value="enum"),
    "Option1(0)": dict(CAPTIONED, Value="bool", Index="int16"),
    "Option1(1)": dict(CAPTIONED, Value="bool"),
    "Option1(2)": dict(CAPTIONED, Value="bool"),
    "Picture1": dict(COMMON, Enabled="bool", Visible="bool", BackColor="long", TabIndex="int16",
                     **{m: "measure" for m in MEASURES}),
    "List1": dict(COMMON, Enabled="bool", Visible="bool", BackColor="long", TabIndex="int16",
                  **{m: "measure" for m in MEASURES}),
    "Combo1": dict(COMMON, Text="text", Enabled="bool", TabIndex="int16", **{m: "measure" for m in MEASURES}),
    "HScroll1": dict(COMMON, Value="int16", Max="int16", Min="int16", TabIndex="int16",
                     **{m: "measure" for m in MEASURES}),
    "Timer1": dict(COMMON, Interval="long", Enabled="bool", Left="measure", Top="measure"),
    "Shape1": dict(COMMON, Visible="bool", BackColor="long", **{m: "measure" for m in MEASURES}),
    "Image1": dict(COMMON, Enabled="bool", Visible="bool", **{m: "measure" for m in MEASURES}),
    "Form1": dict(COMMON, Caption="text", Enabled="bool", Visible="bool", BackColor="long", ForeColor="long",
                  FontSize="single", **{m: "measure" for m in MEASURES}),
    "Form2": dict(COMMON, Caption="text", BackColor="long", **{m: "measure" for m in MEASURES}),
    "frmAbout": dict(COMMON, Caption="text", BackColor="long", **{m: "measure" for m in MEASURES}),
    "Form2!Drive1": dict(COMMON, TabIndex="int16", **{m: "measure" for m in MEASURES}),
    "Form2!VScroll1": dict(COMMON, Value="int16", Max="int16", **{m: "measure" for m in MEASURES}),
    "frmAbout!cmdOK": dict(BUTTON),
    "frmAbout!lblTitle": dict(CAPTIONED),
}
# Controls a Control variable may hold: every one of them has these properties.
CONTROL_VAR_TARGETS = ["Form1!Command1", "Command2", "Frame1", "Label1", "Form1!Label2", "Check1", "Option1(0)",
                       "Form1!Option1(2)", "frmAbout!cmdOK", "frmAbout!lblTitle"]
CONTROL_VAR_FORMS = ["Form1", "Form2", "frmAbout", "Forms(0)", "Forms(2)"]
CONTROL_VAR_PROPS = {"Caption": "text", "Tag": "text", "Left": "measure", "Top": "measure", "Width": "measure",
                     "BackColor": "long", "Name": "name"}
CLASS_NAMES = {"Form1!Command1": "CommandButton", "Command2": "CommandButton", "Frame1": "Frame",
               "Label1": "Label", "Form1!Label2": "Label", "Check1": "CheckBox", "Option1(0)": "OptionButton",
               "Form1!Option1(2)": "OptionButton", "frmAbout!cmdOK": "CommandButton", "frmAbout!lblTitle": "Label"}
ALL_CLASSES = ["CommandButton", "Frame", "Label", "CheckBox", "OptionButton", "TextBox", "PictureBox", "Form",
               "ListBox", "ComboBox", "Timer", "Menu", "Line", "Shape", "Image", "HScrollBar"]

READ_BOUND = {"measure": MEASURE_BOUND, "single": MEASURE_BOUND, "int16": 32768.0, "bool": 32768.0,
              "enum": 256.0, "long": 2.2e9}


# ---------------------------------------------------------------------------
# What the generator knows about a value.

class Ty:
    """kind: 'n' a number (|v| <= bound), 't' a text that is a text for the
    evaluator, 'a' anything.  letter: a text whose first character keeps it
    from ever reading as a number, so joining more to it keeps it a text.
    exact: the value's text when it is known exactly."""
    __slots__ = ("kind", "bound", "letter", "exact")

    def __init__(self, kind, bound=0.0, letter=False, exact=None):
        self.kind, self.bound, self.letter, self.exact = kind, bound, letter, exact


def TN(bound, exact=None):
    return Ty("n", float(bound), exact=exact)


def TS(exact=None):
    return Ty("t", letter=True, exact=exact)


def TT(exact=None):
    return Ty("t", exact=exact)


def TA():
    return Ty("a")


class X:
    """A piece of expression text with its top precedence level.  open_tail:
    the text ends in a negation or Not, which take everything that follows,
    so it must be parenthesised before any further operator."""
    __slots__ = ("s", "prec", "ty", "open_tail")

    def __init__(self, s, prec, ty, open_tail=False):
        self.s, self.prec, self.ty, self.open_tail = s, prec, ty, open_tail


NOT_NUMBER_START = set(" \t\r\n\v\f+-.0123456789")


def read_number(text):
    """The numeric reading of a text: (value, passes the number test)."""
    i, n = 0, len(text)
    while i < n and text[i] in " \t\r\n\v\f":
        i += 1
    start = i
    if i < n and text[i] in "+-":
        i += 1
    digits = 0
    while i < n and text[i].isdigit():
        i += 1
        digits += 1
    if i < n and text[i] == ".":
        i += 1
        while i < n and text[i].isdigit():
            i += 1
            digits += 1
    value = 0.0
    if digits:
        mant = text[start:i]
        if mant.endswith("."):
            mant += "0"
        if mant.startswith(".") or mant.startswith("-.") or mant.startswith("+."):
            mant = mant.replace(".", "0.", 1)
        exp = 0
        if i < n and text[i] in "eEdD":
            j = i + 1
            sign = 1
            if j < n and text[j] in "+-":
                sign = -1 if text[j] == "-" else 1
                j += 1
            k = j
            while k < n and text[k].isdigit():
                k += 1
            if k > j:
                exp = sign * int(text[j:k][:6])
        try:
            value = float(mant) * (10.0 ** exp) if abs(exp) < 400 else (0.0 if exp < 0 else float("inf"))
        except OverflowError:
            value = float("inf")
        if math.isinf(value) or math.isnan(value):
            value = 1.79e308
    if value != 0:
        return value, True
    return value, text == "" or text.startswith("0") or text.startswith("-0")


def ty_of_text(text):
    value, number = read_number(text)
    if number:
        return TN(abs(value), exact=text)
    if text and text[0] not in NOT_NUMBER_START:
        return TS(exact=text)
    return TT(exact=text)


# ---------------------------------------------------------------------------

class Var:
    def __init__(self, name, cls):
        self.name = name      # as declared
        self.cls = cls        # 'n' number, 's' letter text, 'a' anything, 'c' control
        self.reserved = False  # loop counters: only the loop changes them


class Gen:
    def __init__(self, seed, index):
        self.r = random.Random("quilmark-diff:%s:%s" % (seed, index))
        r = self.r
        # Per-script style, so that some scripts are plain and some are wild.
        self.case_wild = r.random() < 0.35
        self.dense = r.random() < 0.25
        self.wide = r.random() < 0.2
        self.indent_unit = r.choice(["  ", "    ", "\t", "   ", ""])
        self.line_end = r.choices(["\r\n", "\n", "mixed"], [55, 30, 15])[0]
        self.nest = 0              # expression recursion, kept shallow
        # While set, expressions read no text variable or text property: a
        # text given to one of them then grows by a bounded amount per run of
        # the assignment, never doubling (s = s & s in a loop would).
        self.short_texts = False
        self.vars = []
        self.used_names = set()
        self.loop_stack = []       # 'do' / 'for' / 'while', innermost last
        self.quiet = False         # a loop body of assignments and Ifs only, run many times
        self.statements = 0
        self.error_at = None       # statement ordinal that carries the deliberate error
        self.error_done = False
        self.dead = 0              # > 0 while generating code that is passed over
        self.block_depth = 0

    # -- spelling ----------------------------------------------------------

    def kw(self, word):
        """A keyword or name in the letter case of this script."""
        r = self.r
        if not self.case_wild or r.random() < 0.5:
            return word
        c = r.random()
        if c < 0.3:
            return word.lower()
        if c < 0.55:
            return word.upper()
        return "".join(ch.upper() if r.random() < 0.5 else ch.lower() for ch in word)

    def ref_case(self, ref):
        """A reference such as Form1!Option1(2).Caption, letters recased."""
        return self.kw(ref)

    def sp(self):
        """Blanks around symbols: none, one, or more (tabs too)."""
        r = self.r
        if self.dense and r.random() < 0.6:
            return ""
        if self.wide and r.random() < 0.4:
            # A carriage return without a line feed is a blank too.
            return r.choice(["  ", "\t", " \t ", "   ", "  ", "\t", " \r ", " \v", "\f "])
        return " "

    def gap(self):
        """Blanks where at least one is needed (between words)."""
        if self.wide and self.r.random() < 0.3:
            return self.r.choice(["  ", "\t", " \t"])
        return " "

    # -- names ---------------------------------------------------------------

    def new_name(self):
        r = self.r
        pool_plain = ["a", "b", "c", "n", "x", "y", "z", "i", "j", "k", "s", "t", "v", "w", "q", "m", "total",
                      "count", "sum", "acc", "val", "tmp", "idx", "res", "msg", "txt", "num", "flag", "pos", "hi",
                      "lo", "cnt", "word", "part", "item", "key"]
        # Names that start like keywords or read like properties: the
        # tokenizer must see them as names.
        pool_tricky = ["Tox", "Ifs", "Dims", "Nextv", "Loopy", "Cased", "Orbit", "Android", "Modest", "Notes",
                       "Texts", "Endless", "Format", "Lenny", "Midway", "Righty", "Trimmed", "Integer", "Fixed",
                       "Absent", "Rounded", "Stepper", "Wendy", "Until1", "Variants", "Selected", "Options",
                       "Exits", "Elsewhere", "ElseIfs", "Thenx", "Iss", "Forx", "Do_it", "As1", "Script2",
                       "Compared", "Binary1", "Controlled", "True_", "Falsey", "Beeper", "Rgbx", "Sgns",
                       "Top", "Tag", "Caption", "Value", "Name", "Left_", "Index", "Width", "Caption1",
                       # The keyword lookup packs the first eight letters: names
                       # that differ from a long keyword only further on.
                       "IsNumerix", "Isnumeri_", "IsSelectee", "ISSELECTED1", "IsSelectad", "InputBox1",
                       "InputBo", "ElseIfy", "Compare_", "Variant2", "Controls1"]
        for _ in range(100):
            c = r.random()
            if c < 0.08 and self.used_names:
                # A name that only differs from another one after its first
                # letters: lookups must compare the whole name.
                base = r.choice(sorted(self.used_names))
                if len(base) < 8:
                    base = (base + "abcdefgh")[:8]
                name = base[:r.randint(len(base) - 1, len(base))] + r.choice(["1", "2", "x", "_", "9z", "0"])
                if len(name) > 41:
                    continue
            elif c < 0.12:
                n = r.randint(20, 41)
                name = r.choice("abcdefghijklmnopqrstuvwxyz") + "".join(
                    r.choice("abcdefghijklmnopqrstuvwxyz0123456789_") for _ in range(n - 1))
            elif c < 0.34:
                name = r.choice(pool_tricky)
            elif c < 0.77:
                name = r.choice(pool_plain)
            else:
                name = r.choice(pool_plain) + r.choice(["1", "2", "_a", "9", "_", "x", "0", "_tmp", "3b"])
            low = name.lower()
            if low in KEYWORDS or low in CONTROL_NAMES or low in self.used_names:
                continue
            self.used_names.add(low)
            return name
        name = "v%d" % len(self.used_names)
        self.used_names.add(name)
        return name

    def vref(self, v):
        """A use of a variable, in any letter case."""
        return self.kw(v.name) if self.case_wild else (v.name if self.r.random() < 0.85 else self.kw(v.name))

    def vars_of(self, cls):
        return [v for v in self.vars if v.cls == cls]

    # -- literals ------------------------------------------------------------

    def number_literal(self, maxb):
        """(text, value) of a number literal no larger than maxb."""
        r = self.r
        for _ in range(20):
            c = r.random()
            if c < 0.35:
                v = r.randint(0, 12)
                s = str(v)
            elif c < 0.42:
                v = r.randint(0, 999)
                s = "0" * r.randint(1, 6) + str(v)
            elif c < 0.55:
                v = r.randint(13, 99999)
                s = str(v)
            elif c < 0.585:
                # Where whole-number shortcuts end: 16 and 32 bits, 15 digits, 2^53.
                s = r.choice(["32767", "32768", "65535", "65536", "2147483647", "2147483648", "4294967295",
                              "4294967296", "999999999999999", "1000000000000000", "9007199254740991",
                              "9007199254740992", "9007199254740993", "18446744073709551615", "100000", "1000000"])
                v = int(s)
            elif c < 0.62:
                n = r.randint(15, 17)
                s = str(r.randint(1, 9)) + "".join(r.choice("0123456789") for _ in range(n - 1))
                v = int(s)
            elif c < 0.65:
                n = r.randint(18, 41)
                s = str(r.randint(1, 9)) + "".join(r.choice("0123456789") for _ in range(n - 1))
                v = int(s)
            elif c < 0.67:
                n = r.randint(20, 40)
                s = "0" * n + str(r.randint(0, 9))
                v = int(s)
            else:
                s = r.choice([".5", ".25", "1.", "3.25", "0.1", "2.50", "12.3456789", "1.000000000000001",
                              "0.30000000000000004", ".000001", "99999.99999", "0.5", "1.5", "2.5", "7.5", ".1",
                              "0.0", "100.001", "3.14159265358979", "2.718281828459045", "0.999999999999999",
                              "123456.7890123", ".", "0.", "10.0", "1.23456789012345678", "5.55", "0.05"])
                if r.random() < 0.15:
                    s = "0." + "".join(r.choice("0123456789") for _ in range(r.randint(15, 39)))
                v = float(s) if s != "." else 0.0
            if abs(float(v)) <= maxb and len(s) <= 41:
                return s, float(v)
        v = r.randint(0, int(min(maxb, 9)))
        return str(v), float(v)

    def text_chars(self, n, first_letter):
        r = self.r
        body = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:!?'&()+-*/=<>_#%[]{}@$~^|\\"
        first = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!#$%&'()*/:;<=>?@[]^_{|}~\\"
        out = []
        for i in range(n):
            pool = first if (i == 0 and first_letter) else body
            ch = r.choice(pool)
            if r.random() < 0.03:
                ch = chr(r.randint(0xA0, 0xFF))   # Windows-1252 letters, kept as bytes
            out.append(ch)
        return "".join(out)

    def text_literal_s(self):
        """A string literal that can never read as a number."""
        r = self.r
        c = r.random()
        if c < 0.5:
            s = r.choice(["abc", "Hello", "x", "Order", "a b c", "End If", "it's", "a:b", "Then", "A", "zZ",
                          "q1", "e5", "d2", "Wend", "Next", "x'y", "Caption", "OK", "Text1", "Form1!Text1",
                          "Mod", "abc ", "Z", "hello world", "tab\there", "\xe9t\xe9", "Stra\xdfe", "@home",
                          "(1+2)", "#7", "_x", ":", "'", "&", "Loop Until", "Dim x As Variant", "e", "E10"])
        elif c < 0.92:
            s = self.text_chars(r.randint(1, 24), True)
        elif c < 0.97:
            s = self.text_chars(r.randint(60, 201), True)
        else:
            s = self.text_chars(r.randint(1, 8), True) + self.line_break() + self.text_chars(r.randint(0, 8), False)
        return s

    def line_break(self):
        return "\r\n" if self.line_end != "\n" else "\n"

    def quote(self, s):
        return '"' + s.replace('"', "'") + '"'

    # -- expressions ---------------------------------------------------------

    def paren(self, e):
        return X("(" + self.sp() + e.s + self.sp() + ")", P_ATOM, e.ty)

    def maybe_paren(self, e, p=0.08):
        if self.r.random() < p:
            return self.paren(e)
        return e

    def left_operand(self, e, level):
        if e.prec < level or e.open_tail:
            return self.paren(e)
        return self.maybe_paren(e)

    def right_operand(self, e, level):
        if e.prec <= level:
            return self.paren(e)
        return self.maybe_paren(e)

    def binary(self, a, op, b, level, ty):
        a = self.left_operand(a, level)
        b = self.right_operand(b, level)
        if op[0].isalpha():
            text = a.s + self.gap() + self.kw(op) + self.gap() + b.s
        else:
            sa, sb = self.sp(), self.sp()
            text = a.s + sa + op + sb + b.s
        return X(text, level, ty, b.open_tail)

    def unary(self, op, e, ty):
        if op == "Not":
            return X(self.kw("Not") + self.gap() + e.s, P_UNARY, ty, True)
        return X("-" + ("" if self.r.random() < 0.7 else self.sp()) + e.s, P_UNARY, ty, True)

    def call(self, name, args, ty):
        sep = "," + self.sp()
        return X(self.kw(name) + "(" + self.sp() + sep.join(a.s for a in args) + self.sp() + ")", P_ATOM, ty)

    def num(self, depth, maxb=BIG):
        """An expression that gives a number no larger than maxb, without error."""
        maxb = max(maxb, 1.0)
        self.nest += 1
        try:
            if self.nest > MAX_NEST:
                depth = -1
            return self.num_inner(depth, maxb)
        finally:
            self.nest -= 1

    def num_inner(self, depth, maxb):
        r = self.r
        for _ in range(30):
            if depth < 0:
                s, v = self.number_literal(maxb)
                e = X(s, P_ATOM, TN(abs(v)))
            elif depth == 0 or r.random() < 0.22:
                e = self.num_leaf(maxb)
            else:
                e = self.num_node(depth, maxb)
            if e is not None and e.ty.kind == "n" and e.ty.bound <= maxb:
                return e
        s, v = self.number_literal(min(maxb, 9))
        return X(s, P_ATOM, TN(abs(v)))

    def num_leaf(self, maxb):
        r = self.r
        c = r.random()
        if c < 0.30:
            s, v = self.number_literal(maxb)
            exact = str(int(v)) if float(v).is_integer() and abs(v) < 1e15 and "." not in s else None
            return X(s, P_ATOM, TN(abs(v), exact))
        if c < 0.50:
            vs = self.vars_of("n")
            if vs:
                v = r.choice(vs)
                e = X(self.vref(v), P_ATOM, TN(VAR_BOUND))
                return self.shrink(e, maxb)
            return None
        if c < 0.58:
            s = r.choice(['"007"', '"-0"', '"1e3"', '" 12"', '""', '"5abc"', '"+3"', '"1d2"', '"12 apples"',
                          '"0x1F"', '"-.5"', '"1e-2"', '"  7"', '"2.5d-1"', '"0abc"', '"1E+2"', '"42"', '"0"',
                          '"3.5"', '"-7"', '"9."', '"1,5"', '"\t9"', '"000"', '"-0.000"', '"123456789012345678"'])
            t = ty_of_text(s[1:-1])
            if t.kind == "n":
                return X(s, P_ATOM, t)
            return None
        if c < 0.63:
            return X(self.kw(r.choice(["True", "False"])), P_ATOM, TN(1))
        if c < 0.78:
            return self.shrink(self.num_property(), maxb)
        if c < 0.82:
            return X(self.ref_case(r.choice(["Forms.Count", "Controls.Count", "Form1.Controls.Count",
                                             "Form2.Controls.Count", "frmAbout.Controls.Count"])), P_ATOM, TN(100))
        if c < 0.86:
            vs = self.vars_of("n") + self.vars_of("s") + self.vars_of("a")
            if vs:
                return self.call("IsNumeric", [X(self.vref(r.choice(vs)), P_ATOM, TA())], TN(1))
            return None
        if c < 0.90:
            return self.is_test()
        if c < 0.92:
            ref = r.choice(["Text1", "Command1", "Form1", "Form1!Option1(1)", "Form2!Drive1"])
            return self.call("IsSelected", [X(self.ref_case(ref), P_ATOM, TA())], TN(1))
        if c < 0.97:
            return self.call("Len", [self.any(1)], TN(1e5))
        if c < 0.985 and not self.dead:
            return self.msgbox_call()
        s, v = self.number_literal(min(maxb, 12))
        return X(s, P_ATOM, TN(abs(v)))

    def shrink(self, e, maxb):
        """Brings a number down to maxb when it may be larger."""
        if e.ty.bound <= maxb:
            return e
        r = self.r
        b = e.ty.bound
        c = r.random()
        if c < 0.35 and b <= MOD_LIMIT and maxb >= 2:
            m = r.randint(2, int(min(maxb, 97)))
            return self.binary(e, "Mod", X(str(m), P_ATOM, TN(m)), P_MUL, TN(m))
        if c < 0.55:
            return self.call("Sgn", [e], TN(1))
        if c < 0.75:
            return self.binary(e, r.choice([">", "<", "=", "<>", ">=", "<="]), self.num(0, VAR_BOUND), P_CMP, TN(1))
        d = 10 ** math.ceil(math.log10(b / maxb + 1))
        return self.binary(e, "/", X(str(int(d)), P_ATOM, TN(d)), P_MUL, TN(b / d))

    def nonzero(self, depth, maxb):
        """A divisor that is at least 1 after rounding, no larger than maxb."""
        r = self.r
        c = r.random()
        if c < 0.45 or depth <= 0:
            v = r.randint(1, int(min(maxb, 97)))
            s = str(v)
            if r.random() < 0.15:
                return self.unary("-", X(s, P_ATOM, TN(v)), TN(v))
            return X(s, P_ATOM, TN(v))
        if c < 0.75:
            inner = self.num(depth - 1, max(1.0, maxb - 2))
            k = r.randint(1, 3)
            ab = self.call("Abs", [inner], TN(inner.ty.bound))
            return self.binary(ab, "+", X(str(k), P_ATOM, TN(k)), P_ADD, TN(inner.ty.bound + k))
        if c < 0.87:
            inner = self.num(depth - 1)
            return self.paren(self.binary(inner, "Or", X("1", P_ATOM, TN(1)), P_OR, TN(1)))
        svs = self.vars_of("s")
        if svs and maxb >= 1e5:
            return self.call("Len", [X(self.vref(r.choice(svs)), P_ATOM, TS())], TN(1e5))
        return X("7", P_ATOM, TN(7))

    def num_node(self, depth, maxb):
        r = self.r
        d = depth - 1
        c = r.random()
        if c < 0.14:
            op = r.choice(["+", "-"])
            a, b = self.num(d, maxb / 2), self.num(d, maxb / 2)
            return self.binary(a, op, b, P_ADD, TN(a.ty.bound + b.ty.bound))
        if c < 0.24:
            half = math.sqrt(maxb)
            a, b = self.num(d, half), self.num(d, half)
            return self.binary(a, "*", b, P_MUL, TN(a.ty.bound * b.ty.bound))
        if c < 0.31:
            den = self.nonzero(d, min(maxb, MOD_LIMIT))
            a = self.num(d, maxb)
            return self.binary(a, "/", den, P_MUL, TN(a.ty.bound))
        if c < 0.38:
            op = r.choice(["\\", "Mod"])
            den = self.nonzero(d, MOD_LIMIT)
            a = self.num(d, min(maxb, MOD_LIMIT))
            bound = a.ty.bound + 1 if op == "\\" else min(a.ty.bound + 1, den.ty.bound + 1)
            return self.binary(a, op, den, P_MUL, TN(bound))
        if c < 0.44:
            return self.power(d, maxb)
        if c < 0.55:
            op = r.choice(["=", "<>", "<", "<=", ">", ">="])
            k = r.random()
            if k < 0.45:
                a, b = self.num(d), self.num(d)
            elif k < 0.85:
                a, b = self.any(d), self.any(d)
            else:
                a, b = self.case_pair()
            return self.binary(a, op, b, P_CMP, TN(1))
        if c < 0.62:
            op = r.choice(["And", "Or"])
            a, b = self.num(d, VAR_BOUND), self.num(d, VAR_BOUND)
            return self.binary(a, op, b, P_OR if op == "Or" else P_AND, TN(1))
        if c < 0.67:
            e = self.num(d, maxb)
            return self.unary("-", e, TN(e.ty.bound))
        if c < 0.70:
            e = self.num(d, BIG)
            return self.unary("Not", e, TN(1))
        if c < 0.83:
            f = r.choice(["Int", "Fix", "Round", "Abs", "Sgn", "Int", "Abs"])
            e = self.num(d, max(1.0, maxb - 1))
            return self.call(f, [e], TN(1 if f == "Sgn" else e.ty.bound + 1))
        if c < 0.86:
            if maxb < 16777215:
                return None
            return self.call("RGB", [self.num(d), self.num(d), self.num(d)], TN(16777215))
        if c < 0.92:
            return self.exact_concat(maxb)
        if c < 0.96:
            return self.paren(self.num(d, maxb))
        return self.call("Len", [self.any(d)], TN(1e5))

    def power(self, d, maxb):
        r = self.r
        c = r.random()
        if c < 0.6:
            k = r.choice([0, 1, 2, 2, 3])
            root = maxb ** (1.0 / k) if k else BIG
            base = self.num(d, min(root, 1e6))
            return self.binary(base, "^", X(str(k), P_ATOM, TN(k)), P_POW, TN(max(1.0, base.ty.bound ** k)))
        if c < 0.8:
            # A base of at least 1 keeps a negative exponent away from 0 ^ -1.
            inner = self.num(d, 1e6)
            base = self.binary(self.call("Abs", [inner], TN(inner.ty.bound)), "+", X("1", P_ATOM, TN(1)), P_ADD,
                               TN(inner.ty.bound + 1))
            ex = self.unary("-", X(r.choice(["1", "2", ".5"]), P_ATOM, TN(2)), TN(2))
            return self.binary(base, "^", ex, P_POW, TN(1))
        inner = self.num(d, 1e12)
        base = self.call("Abs", [inner], TN(inner.ty.bound))
        return self.binary(base, "^", X(r.choice([".5", "0.25", ".5"]), P_ATOM, TN(1)), P_POW,
                           TN(math.sqrt(inner.ty.bound) + 1))

    def exact_concat(self, maxb):
        """Joins two pieces whose texts are known, when the result reads as a number."""
        r = self.r
        pieces = [("1", '1'), ("2", '2'), ("12", '12'), ("0", '0'), ("7", '7'), ('"1"', "1"), ('"e3"', "e3"),
                  ('"-"', "-"), ('"."', "."), ('"5"', "5"), ('""', ""), ('"d2"', "d2"), ('"e"', "e"), ('" "', " "),
                  ('"+"', "+"), ('"abc"', "abc"), ("True", "-1"), ("False", "0"), ('"0"', "0"), ('"00"', "00"),
                  ('"E-1"', "E-1"), ("3", "3"), ('"x"', "x")]
        for _ in range(10):
            (sa, ta), (sb, tb) = r.choice(pieces), r.choice(pieces)
            t = ty_of_text(ta + tb)
            if t.kind == "n" and t.bound <= maxb:
                a = X(self.kw(sa) if sa[0].isalpha() else sa, P_ATOM, ty_of_text(ta))
                b = X(self.kw(sb) if sb[0].isalpha() else sb, P_ATOM, ty_of_text(tb))
                return self.binary(a, "&", b, P_CAT, t)
        return None

    def case_pair(self):
        """Two texts alike but for letter case here and there, or one character
        near the letters, for the byte-wise and the case-blind comparison."""
        r = self.r
        base = r.choice(["abc", "Hello", "zZ", "Z", "a_b", "x[y", "Order Entry", "A", "m", "Straße", "\xe9t\xc9",
                         "Yak", "a`b", "END IF", "q^"]) if r.random() < 0.6 else self.text_chars(r.randint(1, 8), True)
        other = "".join(ch.swapcase() if ch.isascii() and r.random() < 0.5 else ch for ch in base)
        if r.random() < 0.3:
            i = r.randrange(len(other))
            other = other[:i] + r.choice("ZzAa[\\]^_`{") + other[i + 1:]
        if other and other[0] in NOT_NUMBER_START:
            other = "q" + other
        if r.random() < 0.2:
            other = other[:-1] if len(other) > 1 else other + "a"
        a = X(self.quote(base), P_ATOM, TS(base))
        b = X(self.quote(other), P_ATOM, TS(other))
        svs = self.vars_of("s")
        if svs and r.random() < 0.3 and not self.short_texts:
            a = X(self.vref(r.choice(svs)), P_ATOM, TS())
        return (a, b) if r.random() < 0.5 else (b, a)

    def is_test(self):
        r = self.r
        refs = ["Text1", "Command1", "Form1!Command1", "Form1", "Forms(0)", "Option1(1)", "Form1!Option1(1)",
                "Check1.Container", "Text1.Parent", "Controls(0)", "Form2!Drive1", "frmAbout"]
        cvs = self.vars_of("c")
        def one():
            if cvs and r.random() < 0.4:
                return self.vref(r.choice(cvs))
            return self.ref_case(r.choice(refs))
        return X(one() + self.gap() + self.kw("Is") + self.gap() + one(), P_CMP, TN(1))

    def num_property(self):
        """A read of a numeric property."""
        r = self.r
        cvs = self.vars_of("c")
        if cvs and r.random() < 0.2:
            prop = r.choice(["Left", "Top", "Width", "BackColor"])
            return X(self.vref(r.choice(cvs)) + "." + self.kw(prop), P_ATOM, TN(READ_BOUND[CONTROL_VAR_PROPS[prop]]))
        ref, props = self.pick_control(lambda k: k in READ_BOUND)
        prop = r.choice([p for p, k in props.items() if k in READ_BOUND])
        return X(ref + "." + self.kw(prop), P_ATOM, TN(READ_BOUND[props[prop]]))

    def pick_control(self, want):
        """A reference to a control or form of the sample project, spelled one of its ways."""
        r = self.r
        for _ in range(50):
            key = r.choice(list(PROPS))
            props = PROPS[key]
            if any(want(k) for k in props.values()):
                break
        return self.spell_ref(key), props

    def spell_ref(self, key):
        r = self.r
        if key.startswith("Option1("):
            idx = key[8]
            c = r.random()
            if c < 0.45:
                text = "Option1(" + idx + ")"
            elif c < 0.65:
                text = "Form1!Option1(" + idx + ")"
            elif c < 0.75:
                text = "Option1(" + idx + "." + str(r.randint(0, 9)) + ")"   # the fraction is dropped
            elif c < 0.85:
                text = "Option1(" + self.sp() + idx + self.sp() + ")"
            else:
                # Any index expression works; every member has the same properties.
                e = self.num(1, MOD_LIMIT / 2)
                ab = self.call("Abs", [e], TN(e.ty.bound))
                text = "Option1(" + self.binary(ab, "Mod", X("3", P_ATOM, TN(3)), P_MUL, TN(3)).s + ")"
                return self.ref_case("Option1") + text[7:]
            return self.ref_case(text)
        if "!" in key or key in FORM_NAMES:
            if key == "Form1" and r.random() < 0.3:
                return self.ref_case("Forms(0)")
            if key == "frmAbout" and r.random() < 0.2:
                return self.ref_case("Forms(Forms.Count - 1)")
            return self.ref_case(key)
        c = r.random()
        if c < 0.6:
            return self.ref_case(key)
        if c < 0.85:
            return self.ref_case("Form1!" + key)
        return self.ref_case("Forms(0)!" + key)

    def text_property(self):
        """A read of a text property: any value."""
        r = self.r
        cvs = self.vars_of("c")
        if cvs and r.random() < 0.2:
            return X(self.vref(r.choice(cvs)) + "." + self.kw(r.choice(["Caption", "Tag"])), P_ATOM, TA())
        ref, props = self.pick_control(lambda k: k == "text")
        prop = r.choice([p for p, k in props.items() if k == "text"])
        return X(ref + "." + self.kw(prop), P_ATOM, TA())

    def name_property(self):
        r = self.r
        c = r.random()
        if c < 0.3 and not self.dead:
            idx = self.binary(self.call("Abs", [self.num(1, MOD_LIMIT / 2)], TN(MOD_LIMIT)), "Mod",
                              X(self.ref_case("Controls.Count"), P_ATOM, TN(100)), P_MUL, TN(100))
            coll = r.choice(["Controls", "Form1.Controls"])
            return X(self.ref_case(coll) + "(" + idx.s + ")." + self.kw("Name"), P_ATOM, TS())
        if c < 0.45 and not self.dead:
            idx = self.binary(self.call("Abs", [self.num(1, MOD_LIMIT / 2)], TN(MOD_LIMIT)), "Mod",
                              X(self.ref_case("Forms.Count"), P_ATOM, TN(3)), P_MUL, TN(3))
            return X(self.ref_case("Forms") + "(" + idx.s + ")." + self.kw("Name"), P_ATOM, TS())
        cvs = self.vars_of("c")
        if cvs and c < 0.6:
            return X(self.vref(r.choice(cvs)) + "." + self.kw("Name"), P_ATOM, TS())
        ref, _ = self.pick_control(lambda k: k == "name")
        if r.random() < 0.2 and ref.lower() in ("text1", "label1", "check1", "frame1"):
            ref = ref + "." + self.kw(r.choice(["Parent", "Container"]))
        return X(ref + "." + self.kw("Name"), P_ATOM, TS())

    def text_s(self, depth):
        """A text that cannot read as a number (its first character sees to that)."""
        r = self.r
        c = r.random()
        if depth <= 0 or c < 0.35:
            s = self.text_literal_s()
            return X(self.quote(s), P_ATOM, TS(s))
        if c < 0.55:
            vs = self.vars_of("s")
            if vs and not self.short_texts:
                return X(self.vref(r.choice(vs)), P_ATOM, TS())
            return self.text_s(0)
        if c < 0.75:
            a = self.text_s(depth - 1)
            b = self.any(depth - 1)
            return self.binary(a, "&", b, P_CAT, TS())
        if c < 0.85:
            return self.name_property()
        if c < 0.92:
            f = r.choice(["Trim", "LTrim", "RTrim"])
            return self.call(f, [self.text_s(depth - 1)], TS())
        a = self.text_s(depth - 1)
        n = X(str(r.randint(1, 9)), P_ATOM, TN(9))
        if r.random() < 0.5:
            return self.call("Left", [a, n], TS())
        return self.call("Mid", [a, X("1", P_ATOM, TN(1)), n], TS())

    def text_t(self, depth):
        """A value that the evaluator treats as a text (for Select Case on texts)."""
        r = self.r
        c = r.random()
        if depth <= 0 or c < 0.45:
            return self.text_s(depth)
        d = depth - 1
        if c < 0.6:
            f = r.choice(["Trim", "LTrim", "RTrim"])
            return self.call(f, [self.any(d)], TT())
        if c < 0.75:
            f = r.choice(["Left", "Right"])
            return self.call(f, [self.any(d), self.count_arg(d)], TT())
        if c < 0.9:
            return self.mid_call(d)
        s = r.choice([".0", " 0", "+0", "-x", " abc", ".", "-", " ", "+", "\t"])
        return X(self.quote(s), P_ATOM, TT(s))

    def count_arg(self, d):
        """A length for Left, Right and Mid: 0 or more, fraction dropped."""
        r = self.r
        c = r.random()
        if c < 0.5 or d <= 0:
            return X(r.choice(["0", "1", "2", "3", "5", "9", "40", "2.9", "0.5", "201", "32767"]), P_ATOM, TN(32767))
        if c < 0.8:
            e = self.num(d - 1, MOD_LIMIT / 2)
            return self.binary(self.call("Abs", [e], TN(e.ty.bound)), "Mod", X(str(r.randint(1, 30)), P_ATOM, TN(30)),
                               P_MUL, TN(30))
        return self.call("Len", [self.any(d - 1)], TN(1e5))

    def mid_call(self, d):
        """Mid with a start inside its text (an empty text has no start at all)."""
        r = self.r
        if r.random() < 0.5:
            s = self.text_literal_s()
            lit = X(self.quote(s), P_ATOM, TS(s))
            start = X(str(r.randint(1, len(s))), P_ATOM, TN(len(s)))
            return self.call("Mid", [lit, start, self.count_arg(d)], TT())
        svs = self.vars_of("s")
        if svs and not self.short_texts:
            v = self.vref(r.choice(svs))
            e = self.num(max(0, d - 1), MOD_LIMIT / 2)
            start = self.binary(X("1", P_ATOM, TN(1)), "+", self.paren(
                self.binary(self.call("Abs", [e], TN(e.ty.bound)), "Mod", self.call("Len", [X(v, P_ATOM, TS())], TN(1e5)),
                            P_MUL, TN(1e5))), P_ADD, TN(1e5))
            return self.call("Mid", [X(v, P_ATOM, TS()), start, self.count_arg(d)], TT())
        return self.call("Mid", [self.text_s(d), X("1", P_ATOM, TN(1)), self.count_arg(d)], TT())

    def any(self, depth):
        """Any value: for MsgBox, joins, comparisons, text functions and Variant variables."""
        self.nest += 1
        try:
            if self.nest > MAX_NEST:
                return self.text_s(-1)
            return self.any_inner(depth)
        finally:
            self.nest -= 1

    def any_inner(self, depth):
        r = self.r
        c = r.random()
        if depth <= 0:
            if c < 0.4:
                return self.num_leaf(BIG) or X("1", P_ATOM, TN(1))
            if c < 0.75:
                return self.text_s(0)
            if c < 0.9:
                vs = self.vars_of("a")
                if vs and not self.short_texts:
                    return X(self.vref(r.choice(vs)), P_ATOM, TA())
                return self.text_s(0)
            if self.short_texts:
                return self.text_s(0)
            return self.text_property()
        d = depth - 1
        if c < 0.40:
            return self.num(depth)
        if c < 0.55:
            return self.text_s(depth)
        if c < 0.63:
            return self.text_t(depth)
        if c < 0.73:
            a, b = self.any(d), self.any(d)
            ty = TS() if a.ty.letter else TA()
            return self.binary(a, "&", b, P_CAT, ty)
        if c < 0.83:
            vs = self.vars_of("a")
            if vs and not self.short_texts:
                return X(self.vref(r.choice(vs)), P_ATOM, TA())
            return self.any(d)
        if c < 0.93:
            if self.short_texts:
                return self.text_s(0)
            return self.text_property()
        if c < 0.95 and not self.dead:
            return self.inputbox_call()
        return self.paren(self.any(d))

    def msgbox_call(self):
        r = self.r
        args = [self.any(1)]
        if r.random() < 0.7:
            args.append(X(str(r.choice([0, 1, 2, 3, 4, 5]) + r.choice([0, 16, 32, 48, 64]) + r.choice([0, 0, 256, 512])),
                          P_ATOM, TN(1000)))
            if r.random() < 0.3:
                args.append(self.any(0))
        return self.call("MsgBox", args, TN(7))

    def inputbox_call(self):
        r = self.r
        args = [self.any(0)]
        c = r.random()
        if c < 0.3:
            args.append(self.any(0))
        elif c < 0.5:
            args.append(self.any(0))
            args.append(self.any(0))
        elif c < 0.6:
            return X(self.kw("InputBox") + "(" + args[0].s + "," + self.sp() + "," + self.sp() + self.any(0).s + ")",
                     P_ATOM, TA())
        return self.call("InputBox", args, TA())

    # -- conditions ----------------------------------------------------------

    def cond(self, depth=2):
        """A condition: a number.  Comparisons most of the time."""
        r = self.r
        c = r.random()
        if c < 0.55:
            op = r.choice(["=", "<>", "<", "<=", ">", ">="])
            if r.random() < 0.6:
                a, b = self.num(depth - 1, VAR_BOUND), self.num(depth - 1, VAR_BOUND)
            else:
                a, b = self.any(depth - 1), self.any(depth - 1)
            return self.binary(a, op, b, P_CMP, TN(1))
        if c < 0.7:
            op = r.choice(["And", "Or"])
            a, b = self.cond(depth - 1), self.cond(depth - 1)
            return self.binary(a, op, b, P_OR if op == "Or" else P_AND, TN(1))
        if c < 0.8:
            return self.unary("Not", self.cond(depth - 1), TN(1))
        return self.num(depth)

    def false_cond(self):
        r = self.r
        ns = self.vars_of("n")
        opts = ["0", self.kw("False"), "1" + self.sp() + ">" + self.sp() + "2", self.kw("Not") + " 1",
                self.kw("Len") + '("ab")' + self.sp() + "=" + self.sp() + "5", '"a"' + self.sp() + "=" + self.sp() + '"b"',
                "0 " + self.kw("And") + " 1", "(2 - 2)"]
        if ns:
            v = self.vref(r.choice(ns))
            opts.append(v + self.sp() + "<>" + self.sp() + v)
        return r.choice(opts)

    def true_cond(self):
        r = self.r
        opts = ["1", self.kw("True"), "1" + self.sp() + "<" + self.sp() + "2", self.kw("Not") + " 0", "-1", '"1"',
                '"b" > "a"']
        ns = self.vars_of("n")
        if ns:
            v = self.vref(r.choice(ns))
            opts.append(v + self.sp() + "=" + self.sp() + v)
        return r.choice(opts)

    # -- statements ----------------------------------------------------------
    # A block is a list of (indent, text, simple).  simple lines may be joined
    # with colons; the others stand on their own line.

    def block(self, n, indent):
        out = []
        for _ in range(n):
            out.extend(self.statement(indent))
        return out

    def statement(self, indent):
        r = self.r
        if not self.dead:
            self.statements += 1
            if self.error_at is not None and not self.error_done and self.statements >= self.error_at:
                self.error_done = True
                return self.error_statement(indent)
        if self.quiet and not self.dead:
            return self.quiet_statement(indent)
        deep = self.block_depth >= 3 or (self.block_depth >= 2 and r.random() < 0.5)
        c = r.random()
        if c < 0.20:
            return [(indent, self.msgbox_stmt(), True)]
        if c < 0.36:
            return [(indent, self.assign_stmt(), True)]
        if c < 0.46:
            return [(indent, self.property_stmt(), True)]
        if c < 0.52:
            return [(indent, self.single_if(), False)]
        if c < 0.555:
            return [(indent, r.choice([self.kw("Option") + self.gap() + self.kw("Compare") + self.gap() +
                                       self.kw(r.choice(["Text", "Binary"])), self.kw("Beep")]), True)]
        if c < 0.57:
            return [(indent, "'" + self.text_chars(r.randint(0, 30), False).replace("\n", " ").replace("\r", " "),
                     False)]
        if c < 0.585:
            return [(indent, "", False)]
        if c < 0.60:
            return self.control_var_stmt(indent)
        if c < 0.61 and not self.dead:
            return self.rename_round_trip(indent)
        if deep:
            return [(indent, self.msgbox_stmt(), True)]
        self.block_depth += 1
        try:
            if c < 0.70:
                return self.block_if(indent)
            if c < 0.76:
                return self.select_case(indent)
            if c < 0.94 and len(self.loop_stack) >= 2:
                # Passes multiply with nesting: two loops deep is deep enough.
                return self.block_if(indent)
            if c < 0.83:
                return self.for_loop(indent)
            if c < 0.90:
                return self.do_loop(indent)
            if c < 0.94:
                return self.while_loop(indent)
            return self.dead_block(indent)
        finally:
            self.block_depth -= 1

    def msgbox_stmt(self):
        r = self.r
        e = self.any(r.choice([1, 2, 2, 3, 3, 4]))
        text = self.kw("MsgBox") + self.gap() + e.s
        c = r.random()
        if c < 0.15:
            text += "," + self.sp() + str(r.choice([0, 1, 3, 4, 16, 32, 48, 64, 36, 292, 4 + 512]))
        elif c < 0.22:
            text += "," + self.sp() + "," + self.sp() + self.any(1).s
        elif c < 0.27:
            text += "," + self.sp() + self.num(1, 1000).s + "," + self.sp() + self.any(0).s
        return text

    def assign_stmt(self):
        r = self.r
        vs = [v for v in self.vars if v.cls in "nsa" and not v.reserved]
        if not vs:
            return self.msgbox_stmt()
        v = r.choice(vs)
        d = r.choice([1, 2, 2, 3, 3, 4])
        if v.cls == "n":
            e = self.num(d, VAR_BOUND)
            if r.random() < 0.35:
                # Accumulate: n = n op something, the shape loops are made of.
                me = X(self.vref(v), P_ATOM, TN(VAR_BOUND))
                op = r.choice(["+", "-", "*", "/", "\\", "Mod"])
                if op in "+-":
                    e = self.binary(me, op, self.num(d - 1, ASSIGN_SLACK / 2), P_ADD, TN(VAR_BOUND + ASSIGN_SLACK / 2))
                elif op == "*":
                    f = X(r.choice(["0.5", ".25", "1", "0", "-1", "0.999"]), P_ATOM, TN(1))
                    e = self.binary(me, "*", f, P_MUL, TN(VAR_BOUND))
                else:
                    e = self.binary(me, op, self.nonzero(d - 1, 1000), P_MUL, TN(VAR_BOUND + 1))
        else:
            self.short_texts = True
            try:
                if v.cls == "s":
                    e = self.text_s(d)
                    if r.random() < 0.3:
                        me = X(self.vref(v), P_ATOM, TS())
                        e = self.binary(me, "&", self.any(d - 1), P_CAT, TS())
                else:
                    e = self.any(d)
            finally:
                self.short_texts = False
        return self.vref(v) + self.sp() + "=" + self.sp() + e.s

    def property_stmt(self):
        r = self.r
        cvs = self.vars_of("c")
        if cvs and r.random() < 0.2:
            prop = r.choice([p for p in CONTROL_VAR_PROPS if p != "Name"])
            target = self.vref(r.choice(cvs)) + "." + self.kw(prop)
            kind = CONTROL_VAR_PROPS[prop]
        else:
            ref, props = self.pick_control(lambda k: k != "name")
            prop = r.choice([p for p, k in props.items() if k not in ("name",) and p != "Index"])
            kind = props[prop]
            target = ref + "." + self.kw(prop)
        d = r.choice([1, 2, 2, 3])
        if kind == "text":
            self.short_texts = True
            try:
                e = self.any(d)
            finally:
                self.short_texts = False
        elif kind == "measure":
            e = self.num(d, VAR_BOUND)
        elif kind == "single":
            e = self.num(d, 200)
        elif kind == "bool":
            e = X(self.kw(r.choice(["True", "False"])), P_ATOM, TN(1)) if r.random() < 0.6 else self.num(d, 1e9)
        elif kind == "long" and r.random() < 0.5:
            e = self.call("RGB", [self.num(d - 1), self.num(d - 1), self.num(d - 1)], TN(16777215))
        else:
            e = self.num(d, 1e9)
        return target + self.sp() + "=" + self.sp() + e.s

    def simple_for_if(self, allow_if=True):
        """A statement that may stand in a branch of a single-line If."""
        r = self.r
        c = r.random()
        if c < 0.4:
            return self.msgbox_stmt()
        if c < 0.7:
            return self.assign_stmt()
        if c < 0.85:
            return self.property_stmt()
        if c < 0.9 and self.loop_stack:
            return self.exit_stmt()
        if c < 0.95 or not allow_if:
            return self.kw("Beep")
        return self.single_if(nested=True)

    def exit_stmt(self):
        kinds = set(self.loop_stack)
        opts = []
        if "do" in kinds:
            opts.append(self.kw("Exit") + self.gap() + self.kw("Do"))
        if "for" in kinds:
            opts.append(self.kw("Exit") + self.gap() + self.kw("For"))
        if not opts:
            return self.kw("Beep")
        return self.r.choice(opts)

    def branch(self, allow_if=True):
        """The statements of one branch of a single-line If.  A nested If
        takes every colon and Else behind it, so it may only come last, and
        not at all in a Then branch that an Else of its own follows."""
        r = self.r
        n = r.choice([1, 1, 1, 2, 3])
        parts = [self.simple_for_if(allow_if and i == n - 1) for i in range(n)]
        return (":" + self.sp()).join(parts)

    def single_if(self, nested=False):
        """A single-line If.  Passing over a branch stops at the first Else on
        the line, even one that belongs to a nested If, so a nested If
        mostly has no Else of its own (the few that do are kept: the builds
        must still agree on them)."""
        r = self.r
        has_else = r.random() < (0.03 if nested else 0.4)
        text = (self.kw("If") + self.gap() + self.cond().s + self.gap() + self.kw("Then") + self.gap() +
                self.branch(not has_else))
        if has_else:
            text += self.gap() + self.kw("Else") + self.gap() + self.branch()
        return text

    def end_word(self, word):
        if word == "If" and self.r.random() < 0.25:
            return self.kw("EndIf")
        return self.kw("End") + self.gap() + self.kw(word)

    def then_line(self, indent, head):
        """A block header ending with Then, sometimes followed by a comment."""
        if self.r.random() < 0.1:
            head += self.gap() + "' " + self.text_chars(self.r.randint(0, 12), False).replace("\n", " ")
        return (indent, head, False)

    def inner(self, indent, n=None):
        if n is None:
            n = self.r.choice([1, 1, 2, 2, 3, 4])
        return self.block(n, indent + self.indent_unit)

    def block_if(self, indent):
        r = self.r
        out = [self.then_line(indent, self.kw("If") + self.gap() + self.cond().s + self.gap() + self.kw("Then"))]
        out += self.inner(indent)
        for _ in range(r.choice([0, 0, 1, 1, 2])):
            out.append(self.then_line(indent, self.kw("ElseIf") + self.gap() + self.cond().s + self.gap() +
                                      self.kw("Then")))
            out += self.inner(indent)
        if r.random() < 0.5:
            out.append((indent, self.kw("Else"), False))
            out += self.inner(indent)
        out.append((indent, self.end_word("If"), False))
        return out

    def select_case(self, indent):
        r = self.r
        numeric = r.random() < 0.65
        if numeric:
            head = self.num(2, VAR_BOUND)
            item = lambda: self.num(1, VAR_BOUND)
        else:
            head = self.text_t(2)
            if r.random() < 0.4:
                head, _ = self.case_pair()
                item = lambda: self.case_pair()[1] if r.random() < 0.6 else self.text_t(1)
            else:
                item = lambda: self.text_t(1)
        out = [(indent, self.kw("Select") + self.gap() + self.kw("Case") + self.gap() + head.s, False)]
        for _ in range(r.choice([1, 2, 2, 3, 4])):
            items = []
            for _ in range(r.choice([1, 1, 2, 3])):
                c = r.random()
                if c < 0.5:
                    items.append(item().s)
                elif c < 0.75:
                    items.append(item().s + self.gap() + self.kw("To") + self.gap() + item().s)
                else:
                    items.append(self.kw("Is") + self.sp() + r.choice(["<", "<=", ">", ">=", "=", "<>"]) + self.sp() +
                                 item().s)
            out.append((indent, self.kw("Case") + self.gap() + ("," + self.sp()).join(items), False))
            out += self.inner(indent)
        if r.random() < 0.5:
            out.append((indent, self.kw("Case") + self.gap() + self.kw("Else"), False))
            out += self.inner(indent)
        out.append((indent, self.end_word("Select"), False))
        return out

    def counter(self):
        """A fresh variable that only its loop changes."""
        v = Var(self.new_name(), "n")
        v.reserved = True
        self.vars.append(v)
        return v

    def guard(self, indent, g, limit, exit_kind):
        """The first lines of a loop body: count the passes, leave after limit."""
        gi = indent + self.indent_unit
        inc = self.vref(g) + self.sp() + "=" + self.sp() + self.vref(g) + self.sp() + "+" + self.sp() + "1"
        if exit_kind is None:
            return [(gi, inc, True)]
        test = (self.kw("If") + self.gap() + self.vref(g) + self.sp() + ">" + self.sp() + str(limit) + self.gap() +
                self.kw("Then") + self.gap() + self.kw("Exit") + self.gap() + self.kw(exit_kind))
        if self.r.random() < 0.4:
            return [(gi, inc + ":" + self.sp() + test, False)]
        return [(gi, inc, True), (gi, test, False)]

    def reset(self, indent, g):
        return (indent, self.vref(g) + self.sp() + "=" + self.sp() + "0", True)

    def loop_body(self, indent, kind, quiet=False):
        self.loop_stack.append(kind)
        was_quiet = self.quiet
        self.quiet = was_quiet or quiet
        try:
            return self.inner(indent, self.r.choice([1, 2, 2, 3, 4]))
        finally:
            self.quiet = was_quiet
            self.loop_stack.pop()

    def quiet_loop(self):
        """Whether the next loop has a body of assignments and Ifs only and
        runs for more passes: the bodies an interpreter may run without
        reading them again, whose passes must still end, stop and fail as
        reading them does."""
        return self.r.random() < 0.35

    def quiet_statement(self, indent):
        r = self.r
        c = r.random()
        if c < 0.65 or self.block_depth >= 3:
            return [(indent, self.assign_stmt(), True)]
        if c < 0.8:
            return [(indent, self.single_if(), False)]
        self.block_depth += 1
        try:
            # A Select Case of quiet cases runs compiled in such a body too.
            return self.block_if(indent) if c < 0.9 else self.select_case(indent)
        finally:
            self.block_depth -= 1

    def for_loop(self, indent):
        r = self.r
        v = self.counter()
        g = self.counter()
        quiet = self.quiet_loop()
        limit = r.randint(3, 25) if quiet else r.randint(1, 6)
        start = self.small_bound()
        end = self.small_bound()
        head = (self.kw("For") + self.gap() + self.vref(v) + self.sp() + "=" + self.sp() + start + self.gap() +
                self.kw("To") + self.gap() + end)
        c = r.random()
        if c < 0.55:
            head += self.gap() + self.kw("Step") + self.gap() + r.choice(
                ["1", "2", "-1", "-2", "0.5", "-0.25", "0.1", "3", "0", "-.5", "1.5", "(1)", "-(1)"])
        elif c < 0.65:
            head += self.gap() + self.kw("Step") + self.gap() + self.num(1, 5).s
        out = [self.reset(indent, g), (indent, head, False)]
        out += self.guard(indent, g, limit, "For")
        body = self.loop_body(indent, "for", quiet)
        if r.random() < 0.25:
            # The loop variable may be assigned in the body; the guard still ends the loop.
            bi = indent + self.indent_unit
            delta = r.choice(["1", "2", "0.5", "-1", "0"])
            body.insert(r.choice([0, len(body)]), (bi, self.vref(v) + self.sp() + "=" + self.sp() + self.vref(v) +
                                                 self.sp() + "+" + self.sp() + delta, True))
        out += body
        out.append((indent, self.kw("Next"), False))
        v.reserved = False   # after the loop it is an ordinary number
        return out

    def small_bound(self):
        r = self.r
        c = r.random()
        if c < 0.6:
            return r.choice(["0", "1", "2", "3", "5", "10", "-1", "-3", "0.5", "2.5", "-2.5", "1.", ".5", "007", '"3"',
                             '"1"', '" 2"', self.kw("True"), self.kw("False")])
        return self.num(1, SMALL).s

    def do_loop(self, indent):
        r = self.r
        g = self.counter()
        quiet = self.quiet_loop()
        limit = r.randint(3, 25) if quiet else r.randint(1, 6)
        form = r.randint(0, 3)
        word = r.choice(["While", "Until"])
        cond = self.loop_cond(g, limit, word)
        out = [self.reset(indent, g)]
        if form < 2:
            out.append((indent, self.kw("Do") + self.gap() + self.kw(word) + self.gap() + cond, False))
        else:
            out.append((indent, self.kw("Do"), False))
        out += self.guard(indent, g, limit, "Do")
        out += self.loop_body(indent, "do", quiet)
        if form < 2:
            out.append((indent, self.kw("Loop"), False))
        else:
            out.append((indent, self.kw("Loop") + self.gap() + self.kw(word) + self.gap() + cond, False))
        return out

    def loop_cond(self, g, limit, word):
        r = self.r
        c = r.random()
        gv = self.vref(g)
        if c < 0.35:
            if word == "While":
                return gv + self.sp() + "<" + self.sp() + str(limit)
            return gv + self.sp() + ">=" + self.sp() + str(limit)
        if c < 0.6:
            return self.cond().s
        if c < 0.75:
            return self.true_cond() if word == "While" else self.false_cond()
        return self.binary(X(gv + self.sp() + "<" + self.sp() + str(limit), P_CMP, TN(1)), r.choice(["And", "Or"]),
                           self.cond(1), P_AND, TN(1)).s

    def while_loop(self, indent):
        r = self.r
        g = self.counter()
        quiet = self.quiet_loop()
        limit = r.randint(3, 25) if quiet else r.randint(1, 6)
        gv = self.vref(g)
        c = r.random()
        cond = gv + self.sp() + "<" + self.sp() + str(limit)
        if c < 0.4:
            cond = self.binary(X(cond, P_CMP, TN(1)), "And", self.cond(1), P_AND, TN(1)).s
        elif c < 0.5:
            cond = "(" + cond + ")" + self.sp() + "*" + self.sp() + "-1"
        out = [self.reset(indent, g), (indent, self.kw("While") + self.gap() + cond, False)]
        out += self.guard(indent, g, limit, None)
        out += self.loop_body(indent, "while", quiet)
        out.append((indent, self.kw("Wend"), False))
        return out

    def control_var_stmt(self, indent):
        r = self.r
        cvs = self.vars_of("c")
        if not cvs:
            return [(indent, self.msgbox_stmt(), True)]
        v = r.choice(cvs)
        c = r.random()
        if c < 0.5:
            src = self.ref_case(r.choice(CONTROL_VAR_TARGETS + CONTROL_VAR_FORMS))
            if len(cvs) > 1 and r.random() < 0.3:
                src = self.vref(r.choice(cvs))
            return [(indent, self.vref(v) + self.sp() + "=" + self.sp() + src, True)]
        if c < 0.75:
            cls = r.choice(ALL_CLASSES)
            return [(indent, self.kw("If") + self.gap() + self.kw("TypeOf") + self.gap() + self.vref(v) + self.gap() +
                     self.kw("Is") + self.gap() + self.kw(cls) + self.gap() + self.kw("Then") + self.gap() +
                     self.typeof_branches(), False)]
        prop = r.choice(["Caption", "Tag", "Name", "Left", "Top", "Width"])
        return [(indent, self.kw("MsgBox") + self.gap() + self.vref(v) + "." + self.kw(prop) + self.sp() + "&" +
                 self.sp() + self.quote("|") + self.sp() + "&" + self.sp() + self.is_test().s, True)]

    def typeof_branches(self):
        if self.r.random() < 0.5:
            return self.branch(False) + self.gap() + self.kw("Else") + self.gap() + self.branch()
        return self.branch()

    def rename_round_trip(self, indent):
        """A control renamed, used under its new name, and named back."""
        r = self.r
        old = r.choice(["Command2", "Label2", "Check1", "Frame1"])
        new = "Ren" + str(r.randint(0, 99)) + "".join(r.choice("abcxyz_") for _ in range(r.randint(0, 4)))
        return [(indent, self.ref_case(old) + "." + self.kw("Name") + self.sp() + "=" + self.sp() + self.quote(new), True),
                (indent, self.kw("MsgBox") + self.gap() + self.kw(new) + "." + self.kw("Caption") + self.sp() + "&" +
                 self.sp() + self.kw(new) + "." + self.kw("Left"), True),
                (indent, self.kw(new) + "." + self.kw("Name") + self.sp() + "=" + self.sp() + self.quote(old), True)]

    # -- code that is passed over --------------------------------------------

    def dead_block(self, indent):
        """A block whose body is never run: only its tokens are read, so
        references to nothing, type errors and '!' may stand in it."""
        r = self.r
        c = r.random()
        self.dead += 1
        try:
            body = self.dead_body(indent)
        finally:
            self.dead -= 1
        if c < 0.3:
            out = [(indent, self.kw("If") + self.gap() + self.false_cond() + self.gap() + self.kw("Then"), False)] + body
            if r.random() < 0.5:
                out.append((indent, self.kw("Else"), False))
                out += self.inner(indent)
            out.append((indent, self.end_word("If"), False))
            return out
        if c < 0.45:
            out = [(indent, self.kw("If") + self.gap() + self.true_cond() + self.gap() + self.kw("Then"), False)]
            out += self.inner(indent)
            self.dead += 1
            try:
                out.append((indent, self.kw("ElseIf") + self.gap() + self.junk_expr() + self.gap() + self.kw("Then"),
                            False))
                out += self.dead_body(indent)
                if r.random() < 0.5:
                    out.append((indent, self.kw("Else"), False))
                    out += self.dead_body(indent)
            finally:
                self.dead -= 1
            out.append((indent, self.end_word("If"), False))
            return out
        if c < 0.6:
            out = [(indent, self.kw("Select") + self.gap() + self.kw("Case") + self.gap() + "1", False),
                   (indent, self.kw("Case") + self.gap() + r.choice(["2", "3 To 9", "Is > 1", "0, -1"]), False)]
            out += body
            out.append((indent, self.kw("Case") + self.gap() + "1", False))
            out += self.inner(indent)
            if r.random() < 0.4:
                out.append((indent, self.kw("Case") + self.gap() + self.kw("Else"), False))
                self.dead += 1
                try:
                    out += self.dead_body(indent)
                finally:
                    self.dead -= 1
            out.append((indent, self.end_word("Select"), False))
            return out
        if c < 0.72:
            return [(indent, self.kw("While") + self.gap() + self.false_cond(), False)] + body + [
                (indent, self.kw("Wend"), False)]
        if c < 0.86:
            v = self.counter()
            v.reserved = False
            return [(indent, self.kw("For") + self.gap() + self.vref(v) + self.sp() + "=" + self.sp() + "2" + self.gap() +
                     self.kw("To") + self.gap() + "1", False)] + body + [(indent, self.kw("Next"), False)]
        return self.dead_do(indent, body)

    def dead_do(self, indent, body):
        r = self.r
        if r.random() < 0.5:
            head = self.kw("Do") + self.gap() + self.kw("While") + self.gap() + self.false_cond()
        else:
            head = self.kw("Do") + self.gap() + self.kw("Until") + self.gap() + self.true_cond()
        return [(indent, head, False)] + body + [(indent, self.kw("Loop"), False)]

    def dead_body(self, indent):
        r = self.r
        out = []
        bi = indent + self.indent_unit
        for _ in range(r.choice([1, 2, 3])):
            c = r.random()
            if c < 0.45:
                out.append((bi, self.junk_statement(), True))
            elif c < 0.6:
                out.append((bi, self.kw("If") + self.gap() + self.junk_expr() + self.gap() + self.kw("Then") + self.gap() +
                            self.junk_statement() + (self.gap() + self.kw("Else") + self.gap() + self.junk_statement()
                                                     if r.random() < 0.5 else ""), False))
            else:
                # Ordinary statements, blocks included: their nesting must be
                # followed while they are passed over.
                out.extend(self.statement(bi))
        return out

    def junk_ref(self):
        r = self.r
        return self.ref_case(r.choice([
            "Form1!Command1", "NoForm!NoControl", "Forms(9)", "Form9!Foo", "Option1(7)", "Option1", "Text1",
            "Form1.Controls(99)", "Form2!Text1", "Foo", "Controls(-1)", "Text1.Parent.Parent", "Form1.Command1",
            "Forms(0)!Label1", "Nope(1)"]))

    def junk_expr(self):
        r = self.r
        c = r.random()
        if c < 0.3:
            return '"a"' + self.sp() + "+" + self.sp() + "1"
        if c < 0.5:
            return self.junk_ref() + "." + self.kw(r.choice(["Caption", "Nope", "Left", "Text", "Picture"]))
        if c < 0.6:
            return "1" + self.sp() + "/" + self.sp() + "0"
        if c < 0.7:
            return self.kw(r.choice(["undeclared", "zzz", "Mystery"])) + self.sp() + "*" + self.sp() + '"x"'
        if c < 0.8:
            return self.kw("Mid") + '("", 9, 1)'
        return self.any(2).s

    def junk_statement(self):
        r = self.r
        c = r.random()
        if c < 0.25:
            return (self.junk_ref() + "." + self.kw(r.choice(["Caption", "Left", "Nope", "Text"])) + self.sp() + "=" +
                    self.sp() + self.junk_expr())
        if c < 0.35:
            return self.ref_case("Form1") + r.choice(["!", " ! "]) + self.ref_case("Command1") + "." + self.kw(
                "Caption") + self.sp() + "=" + self.sp() + "1"
        if c < 0.5:
            return self.kw(r.choice(["zz", "undeclared", "q_9"])) + self.sp() + "=" + self.sp() + self.junk_expr()
        if c < 0.6:
            return self.kw("MsgBox") + self.gap() + self.junk_expr()
        if c < 0.7:
            return self.kw("Exit") + self.gap() + self.kw(r.choice(["Do", "For"]))
        if c < 0.75:
            return self.kw("Text1") + "." + self.kw("Left") + self.gap() + "100"
        if c < 0.8:
            return self.kw("MsgBox") + self.gap() + self.kw("Text1")
        return self.kw("MsgBox") + self.gap() + self.any(2).s

    # -- deliberate errors ---------------------------------------------------

    def error_atom(self):
        """An operand that makes its expression fail, with what it breaks."""
        r = self.r
        ns = self.vars_of("n")
        ss = self.vars_of("s")
        n = self.vref(r.choice(ns)) if ns else "3"
        s = self.vref(r.choice(ss)) if ss else '"abc"'
        return r.choice([
            "1" + self.sp() + "/" + self.sp() + "0",
            n + self.sp() + "/" + self.sp() + "(" + n + self.sp() + "-" + self.sp() + n + ")",
            "7" + self.sp() + "\\" + self.sp() + "0.4",
            "3" + self.sp() + "\\" + self.sp() + "0",
            "5 " + self.kw("Mod") + " 0",
            n + " " + self.kw("Mod") + " (" + n + " * 0)",
            '"a"' + self.sp() + "+" + self.sp() + "1",
            "1" + self.sp() + "+" + self.sp() + '"abc"',
            s + self.sp() + "*" + self.sp() + "2",
            "2" + self.sp() + "^" + self.sp() + s,
            "-" + '"x"',
            self.kw("Not") + ' "x"',
            "1 " + self.kw("Or") + ' "a"',
            "1 " + self.kw("And") + " " + s,
            self.kw("Int") + '("abc")',
            self.kw("Sgn") + "(" + s + ")",
            "10" + self.sp() + "^" + self.sp() + "400",
            "(0 - 8)" + self.sp() + "^" + self.sp() + ".5",
            "0" + self.sp() + "^" + self.sp() + "-1",
            '"1e308"' + self.sp() + "*" + self.sp() + "10",
            '"1e10"' + self.sp() + "\\" + self.sp() + "1",
            '"1e11" ' + self.kw("Mod") + " 7",
            "99999" + self.sp() + "^" + self.sp() + "99",
            self.kw("Mid") + '("abc", 5, 1)',
            self.kw("Mid") + '("", 1, 1)',
            self.kw("Left") + '("abc", -1)',
            self.kw("Right") + "(" + s + ", -2)",
            self.kw("RGB") + "(1, 2)",
            self.kw("Len") + ' "a"',
            self.kw("Abs") + "()",
            self.kw("IsNumeric") + "(5)",
            self.kw("IsSelected") + "(1)",
            self.ref_case("Text1"),
            self.ref_case("Text1") + self.sp() + "=" + self.sp() + self.ref_case("Command1"),
            self.ref_case("Text1") + " " + self.kw("Is") + " 1",
            "(1" + self.sp() + "+" + self.sp() + "2",
            self.kw("Int") + "(1",
            self.kw("Mid") + '("abc", 1',
            "((" + n + ")",
            "1 " + r.choice(["%", "#", "?", ";", "[", "]", "_", "!", "!"]) + " 2",
            n + self.sp() + "&" + self.sp() + s + self.sp() + "+" + self.sp() + "1",    # a & b + c with a text b
            s + self.sp() + "+" + self.sp() + n,
            "1" + "2" * 41,
            "a" * 42,
            self.kw("undeclared_var") + self.sp() + "+" + self.sp() + "1",
            self.ref_case("Option1") + "." + self.kw("Caption"),
            self.ref_case("Option1(5)") + "." + self.kw("Caption"),
            self.ref_case("Forms(9)") + "." + self.kw("Caption"),
            self.ref_case("Text1") + "." + self.kw("Nope"),
            self.ref_case("Form1.Command1") + "." + self.kw("Caption"),
            self.ref_case("Form2!Text1") + "." + self.kw("Text"),
            self.ref_case("Forms") + "." + self.kw("Item"),
            self.ref_case("Controls") + "(999).Name",
            "2 * + 3",
            "1 <",
        ])

    def error_expr(self):
        r = self.r
        e = self.error_atom()
        for _ in range(r.choice([0, 1, 1, 2])):
            other = self.num(1, 1000).s
            c = r.random()
            if c < 0.3:
                e = other + self.sp() + r.choice(["+", "-", "*", "&"]) + self.sp() + e
            elif c < 0.5:
                e = "(" + e + ")" + self.sp() + r.choice(["+", "*", "<", "&"]) + self.sp() + other
            elif c < 0.7:
                e = self.kw(r.choice(["Abs", "Int", "Len", "Trim"])) + "(" + e + ")"
            else:
                e = "(" + e + ")"
        return e

    def error_statement(self, indent):
        r = self.r
        c = r.random()
        ns = [v for v in self.vars if v.cls in "nsa" and not v.reserved]
        if c < 0.45:
            e = self.error_expr()
            k = r.random()
            if k < 0.4 or not ns:
                text = self.kw("MsgBox") + self.gap() + e
            elif k < 0.6:
                text = self.vref(r.choice(ns)) + self.sp() + "=" + self.sp() + e
            elif k < 0.75:
                ref, props = self.pick_control(lambda kd: kd == "text")
                prop = [p for p, kd in props.items() if kd == "text"][0]
                text = ref + "." + self.kw(prop) + self.sp() + "=" + self.sp() + e
            elif k < 0.9:
                return [(indent, self.kw("If") + self.gap() + e + self.gap() + self.kw("Then") + self.gap() +
                         self.msgbox_stmt(), False)]
            else:
                return [(indent, self.kw("Select") + self.gap() + self.kw("Case") + self.gap() + e, False),
                        (indent, self.kw("Case") + " 1", False), (indent, self.kw("End") + " " + self.kw("Select"), False)]
            return [(indent, text, True)]
        vn = self.vref(r.choice(ns)) if ns else "zz"
        opts = [
            [self.kw("Next") + " i"],
            [self.kw("Exit") + " " + self.kw("Do")] if "do" not in self.loop_stack else [self.kw("Exit") + " Sub"],
            [self.kw("Exit") + " " + self.kw("For")] if "for" not in self.loop_stack else [self.kw("Exit") + " 1"],
            [self.kw("Loop")], [self.kw("Wend")], [self.kw("End") + " " + self.kw("If")], [self.kw("Else")],
            [self.kw("Case") + " 1"], [self.kw("End")],
            [self.kw("Dim") + " late_var " + self.kw("As") + " " + self.kw("Variant")],
            ["zz" + self.sp() + "=" + self.sp() + "1"],
            [vn + self.sp() + "1"],
            [vn + self.sp() + "=" + self.sp() + "1 2"],
            [self.kw("If") + " 1 " + self.kw("Then") + " :" + " " + self.kw("Beep")],
            [self.kw("If") + " 1 " + self.kw("MsgBox") + " 1"],
            [self.kw("If") + " 1 " + self.kw("Then") + " " + self.kw("Beep") + " " + self.kw("Else")],
            [self.kw("If") + " 1 " + self.kw("Then") + " " + vn + " = 1:"],
            [self.kw("If") + ' "abc" ' + self.kw("Then"), self.kw("End") + " " + self.kw("If")],
            [self.kw("While") + ' "abc"', self.kw("Wend")],
            [self.kw("While") + " 1 2", self.kw("Wend")],
            [self.kw("Do"), self.kw("Loop")],
            [self.kw("Do") + " 1", self.kw("Loop")],
            # A top-tested loop with a bottom condition is only refused when it ends.
            [self.kw("Do") + " " + self.kw("While") + " " + r.choice(["0", "1"]), self.kw("Exit") + " " + self.kw("Do"),
             self.kw("Loop") + " " + self.kw("Until") + " 1"],
            [self.kw("For") + " 1 = 1 " + self.kw("To") + " 2", self.kw("Next")],
            [self.kw("For") + " " + vn + ' = "a" ' + self.kw("To") + " 2", self.kw("Next")],
            [self.kw("For") + " " + vn + " = 1 " + self.kw("To") + " 2 " + self.kw("Step") + ' "x"', self.kw("Next")],
            [self.kw("For") + " " + vn + " = 1 2", self.kw("Next")],
            [self.kw("Select") + " 1"],
            [self.kw("Select") + " " + self.kw("Case") + " 1", self.kw("Case") + ' "abc"',
             self.kw("End") + " " + self.kw("Select")],
            [self.kw("Select") + " " + self.kw("Case") + " 1", self.kw("Case") + " " + self.kw("Is") + " 2",
             self.kw("End") + " " + self.kw("Select")],
            [self.kw("Select") + " " + self.kw("Case") + " 9", self.kw("Case") + " " + self.kw("Else"),
             self.kw("Case") + " 2", self.kw("End") + " " + self.kw("Select")],
            [self.kw("Select") + " " + self.kw("Case") + ' "a"', self.kw("Case") + " 1",
             self.kw("End") + " " + self.kw("Select")],
            [self.kw("Option") + " " + self.kw("Explicit")],
            [self.kw("Option") + " " + self.kw("Compare") + " 1"],
            [self.ref_case("Text1.Left") + self.sp() + "=" + self.sp() + '"abc"'],
            [self.ref_case("Text1.TabIndex") + self.sp() + "=" + self.sp() + '"x"'],
            [self.ref_case("Text1.Left") + " 100"],
            [self.ref_case("Text1.Nope") + " = 1"],
            [self.ref_case("Image1.Picture") + " = 0"],
            [self.ref_case("Option1.Caption") + ' = "x"'],
            [self.ref_case("Form1") + " ! " + self.ref_case("Command1") + ".Caption = 1"],
            [self.kw("MsgBox") + ' "x",'],
            [self.kw("MsgBox") + ' "' + "s" * 202 + '"'],
            [self.kw("MsgBox") + " " + "9" * 42],
            [self.kw("MsgBox") + " " + "n" * 42],
            ["1 + 2"],
            [")"],
            [self.kw("Beep") + " 1"],
        ]
        cvs = self.vars_of("c")
        if cvs:
            opts.append([self.vref(r.choice(cvs)) + " = 5"])
            opts.append([self.vref(r.choice(cvs)) + " = " + self.ref_case("Text1.Text")])
        if not self.block_depth:
            opts.append([self.kw("If") + " 1 " + self.kw("Then"), self.kw("MsgBox") + ' "open"'])
        lines = r.choice(opts)
        return [(indent, line, False) for line in lines]

    # -- whole script --------------------------------------------------------

    def make_vars(self):
        r = self.r
        self.dim_groups = []
        for _ in range(r.choice([1, 2, 2, 3])):
            group = []
            for _ in range(r.choice([1, 2, 3, 4])):
                v = Var(self.new_name(), r.choices(["n", "s", "a"], [50, 25, 25])[0])
                self.vars.append(v)
                group.append(v)
            self.dim_groups.append((group, "Variant"))
        if r.random() < 0.6:
            group = []
            for _ in range(r.choice([1, 1, 2])):
                v = Var(self.new_name(), "c")
                self.vars.append(v)
                group.append(v)
            self.dim_groups.append((group, "Control"))

    def declarations(self):
        """Dim lines for every variable, loop counters made on the way included."""
        r = self.r
        listed = {id(v) for group, _ in self.dim_groups for v in group}
        extra = [v for v in self.vars if id(v) not in listed]
        groups = [(list(g), t) for g, t in self.dim_groups]
        variant_groups = [g for g, t in groups if t == "Variant"]
        while extra:
            if r.random() < 0.5:
                r.choice(variant_groups).append(extra.pop(0))
            else:
                n = r.randint(1, 4)
                groups.append((extra[:n], "Variant"))
                extra = extra[n:]
        r.shuffle(groups)
        lines = []
        for group, typ in groups:
            lines.append(self.kw("Dim") + self.gap() + ("," + self.sp()).join(v.name for v in group) + self.gap() +
                         self.kw("As") + self.gap() + self.kw(typ))
        out = []
        i = 0
        while i < len(lines):
            if i + 1 < len(lines) and r.random() < 0.2:
                out.append(("", lines[i] + ":" + self.sp() + lines[i + 1], False))
                i += 2
            else:
                out.append(("", lines[i], False))
                i += 1
            if r.random() < 0.15:
                out.append(("", r.choice(["", "' declarations", "'"]), False))
        return out

    def prologue(self):
        """Texts get their first value and Control variables their first
        control, before any expression can read them; numbers may start empty."""
        r = self.r
        first, then = [], []
        for v in self.vars:
            if v.cls == "s":
                s = self.text_literal_s()
                first.append(("", self.vref(v) + self.sp() + "=" + self.sp() + self.quote(s), True))
            elif v.cls == "c":
                first.append(("", self.vref(v) + self.sp() + "=" + self.sp() + self.ref_case(
                    r.choice(CONTROL_VAR_TARGETS + CONTROL_VAR_FORMS)), True))
        r.shuffle(first)
        for v in self.vars:
            if v.cls == "n" and r.random() < 0.5:
                then.append(("", self.vref(v) + self.sp() + "=" + self.sp() + self.num(2, VAR_BOUND).s, True))
        return first + then

    def epilogue(self):
        """Every variable's final value in one box."""
        parts = [self.quote("end")]
        for v in self.vars:
            if v.cls == "c":
                parts.append(self.vref(v) + "." + self.kw("Name"))
            else:
                parts.append(self.vref(v))
        sep = self.sp() + "&" + self.sp() + self.quote("|") + self.sp() + "&" + self.sp()
        return [("", self.kw("MsgBox") + self.gap() + sep.join(parts), False)]

    def render(self, lines):
        r = self.r
        # Join some neighbouring simple statements with colons.
        joined = []
        for ind, text, simple in lines:
            if (simple and joined and joined[-1][2] and joined[-1][0] == ind and r.random() < 0.18 and
                    len(joined[-1][1]) < 200):
                joined[-1] = (ind, joined[-1][1] + ":" + self.sp() + text, True)
            else:
                joined.append((ind, text, simple))
        out = []
        for i, (ind, text, _) in enumerate(joined):
            line = ind + text
            if text and r.random() < 0.07:
                line += self.gap() + "'" + self.text_chars(r.randint(0, 20), False).replace("\n", " ").replace("\r", " ")
            elif text and r.random() < 0.05:
                line += r.choice([" ", "\t", "  "])
            if self.line_end == "mixed":
                end = r.choice(["\r\n", "\n", "\r\n"])
            else:
                end = self.line_end
            out.append(line + end)
            if r.random() < 0.04:
                out.append(r.choice(["", "  ", "\t"]) + end)
        text = "".join(out)
        if r.random() < 0.3:
            text = text.rstrip("\r\n")   # no line end after the last line
        return text

    def script(self):
        r = self.r
        head = []
        if r.random() < 0.3:
            head.append(("", "' " + self.text_chars(r.randint(0, 40), False).replace("\n", " ").replace("\r", " "),
                         False))
        self.make_vars()
        prologue = self.prologue()
        n_top = r.randint(6, 22)
        top_error = None
        if r.random() < ERROR_RATE:
            if r.random() < 0.5:
                # Somewhere inside: in a loop, a branch or a case, which may
                # not run at all.  Late more often than early.
                self.error_at = max(1, int(n_top * 1.6 * (r.random() ** 0.6)))
            else:
                # Between two top-level statements, where it surely runs,
                # mostly after the larger part of the script.
                top_error = int(n_top * (0.25 + 0.75 * r.random() ** 0.5))
        groups = [self.statement("") for _ in range(n_top)]
        if self.error_at is not None and not self.error_done:
            self.error_done = True
            groups.append(self.error_statement(""))
        if top_error is not None:
            self.error_done = True
            self.error_at = top_error
            groups.insert(top_error, self.error_statement(""))
        body = [line for group in groups for line in group]
        if r.random() < 0.03:
            body.append(("", self.kw("Exit") + self.gap() + self.kw("Script"), False))
            body.append(("", self.kw("MsgBox") + ' "after exit"', False))
        tail = []
        if r.random() < 0.25:
            # The last token of the text: a number, a string, a name, a comment.
            last = r.choice([self.kw("MsgBox") + " " + self.number_literal(BIG)[0], self.kw("MsgBox") + ' "last"',
                             (self.kw("MsgBox") + " " + self.vref(r.choice(self.vars_of("n")))) if self.vars_of("n")
                             else self.kw("Beep"),
                             "' the end", self.kw("Beep"), self.kw("MsgBox") + " (1)"])
            tail.append(("", last, False))
        if r.random() < 0.2:
            prologue.insert(0, ("", self.kw("Option") + self.gap() + self.kw("Compare") + self.gap() + self.kw("Text"),
                                False))
        lines = head + self.declarations() + prologue + body + self.epilogue() + tail
        return self.render(lines)


def generate(seed, index):
    # The editor holds fewer than 32000 characters; the rare script that
    # comes out longer is replaced by the next try of the same number.
    for attempt in range(20):
        text = Gen(seed, index if attempt == 0 else "%d.%d" % (index, attempt)).script()
        if len(text) < 24000:
            return text
    return text


def main(argv):
    ap = argparse.ArgumentParser(description="Random Quilmark scripts for comparing two builds.")
    ap.add_argument("--seed", default="1", help="seed of the whole series (any text)")
    ap.add_argument("--count", type=int, default=100, help="how many scripts")
    ap.add_argument("--start", type=int, default=0, help="number of the first script")
    ap.add_argument("--index", type=int, help="generate only this script number")
    ap.add_argument("--out", default="-", help="folder for sNNNNN.qmk files, or '-' for standard output")
    a = ap.parse_args(argv)
    indices = [a.index] if a.index is not None else range(a.start, a.start + a.count)
    if a.out == "-":
        for i in indices:
            sys.stdout.buffer.write(generate(a.seed, i).encode("latin-1"))
            if a.index is None:
                sys.stdout.buffer.write(b"\n' ---- end of script %d\n" % i)
        return 0
    os.makedirs(a.out, exist_ok=True)
    for i in indices:
        with open(os.path.join(a.out, "s%05d.qmk" % i), "wb") as f:
            f.write(generate(a.seed, i).encode("latin-1"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
