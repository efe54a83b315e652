"""The content folder's one JSON layout, as `motostunt format` writes it.

Two-space indent; any object or array that fits in the line width stays on one line, with a space
after every comma and colon. Generators write through `dumps` so their output needs no second pass.
"""
import json

LINE_WIDTH = 110  # kContentLineWidth of the engine's formatter


def _scalar(value):
    if isinstance(value, float):
        if value != value or value in (float("inf"), float("-inf")):
            raise ValueError("content numbers are finite")
        if value == int(value) and abs(value) < 1e15:
            return repr(float(value))  # 2.0 stays a float, as the engine writes it
    return json.dumps(value, ensure_ascii=False)


def _one_line(value):
    if isinstance(value, dict):
        if not value:
            return "{}"
        return "{" + ", ".join(_scalar(k) + ": " + _one_line(v) for k, v in value.items()) + "}"
    if isinstance(value, list):
        if not value:
            return "[]"
        return "[" + ", ".join(_one_line(v) for v in value) + "]"
    return _scalar(value)


def _write(value, indent, used, tail, out):
    flat = _one_line(value)
    structured = isinstance(value, (dict, list))
    if not structured or not value or used + len(flat) + tail <= LINE_WIDTH:
        out.append(flat)
        return
    pad = " " * (indent + 2)
    items = list(value.items()) if isinstance(value, dict) else list(enumerate(value))
    out.append("{\n" if isinstance(value, dict) else "[\n")
    for i, (key, item) in enumerate(items):
        last = i + 1 == len(items)
        out.append(pad)
        at = indent + 2
        if isinstance(value, dict):
            k = _scalar(key) + ": "
            out.append(k)
            at += len(k)
        _write(item, indent + 2, at, 0 if last else 1, out)
        out.append("\n" if last else ",\n")
    out.append(" " * indent + ("}" if isinstance(value, dict) else "]"))


def dumps(value):
    out = []
    _write(value, 0, 0, 0, out)
    return "".join(out) + "\n"


def loads(text):
    return json.loads(text)
