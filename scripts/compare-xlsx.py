#!/usr/bin/python3
# Compares two .xlsx files of one sheet cell by cell as a spreadsheet program sees them: values
# (formulas and the values stored with them), types, number formats, fonts, fills, borders,
# alignment, merges, column widths and formats, row heights and formats, page set-up, print area
# and print titles. For checking a change of the spreadsheet writer against files written before.
# Needs python3-openpyxl (Debian). Usage: scripts/compare-xlsx.py OLD.xlsx NEW.xlsx
# Prints the differences (at most 40) and a summary line; exit status 1 when they differ.
import sys, math
import openpyxl

def font(f):
    c = f.color.rgb if f.color is not None and f.color.type == 'rgb' else None
    if c in ('FF000000',):
        c = None  # black and automatic print alike
    return (f.name, float(f.sz or 0), bool(f.b), bool(f.i), f.u or None, c)

def fill(f):
    if f.fill_type is None:
        return None
    return (f.fill_type, f.fgColor.rgb if f.fgColor.type == 'rgb' else f.fgColor.value)

def side(s):
    return s.style if s is not None else None

def border(b):
    return (side(b.left), side(b.right), side(b.top), side(b.bottom))

def align(a):
    return (a.horizontal, a.vertical, bool(a.wrap_text), bool(a.shrink_to_fit))

def num(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)

def same_value(a, b):
    if num(a) and num(b):
        return a == b or math.isclose(a, b, rel_tol=1e-15, abs_tol=1e-12)
    return a == b

def cells(ws):
    out = {}
    for row in ws.iter_rows():
        for c in row:
            out[c.coordinate] = c
    return out

def main(old, new):
    diffs = []
    stats = {}
    for data_only in (False, True):
        wa = openpyxl.load_workbook(old, data_only=data_only)
        wb = openpyxl.load_workbook(new, data_only=data_only)
        a, b = wa.active, wb.active
        if a.title != b.title: diffs.append(f"sheet name {a.title!r} {b.title!r}")
        ca, cb = cells(a), cells(b)
        keys = sorted(set(ca) | set(cb))
        stats['cells'] = len(keys)
        for k in keys:
            x, y = ca.get(k), cb.get(k)
            if x is None or y is None:
                # a cell missing on one side must be empty and plain on the other
                z = x or y
                if z.value is not None or z.has_style and z.style_id != 0:
                    diffs.append(f"{k}: only in {'old' if y is None else 'new'}: {z.value!r}")
                continue
            if not same_value(x.value, y.value):
                diffs.append(f"{k} ({'values' if data_only else 'formulas'}): {x.value!r} != {y.value!r}")
            if data_only:
                continue
            if x.data_type != y.data_type: diffs.append(f"{k}: type {x.data_type} != {y.data_type}")
            if x.number_format != y.number_format: diffs.append(f"{k}: number format {x.number_format!r} != {y.number_format!r}")
            if font(x.font) != font(y.font): diffs.append(f"{k}: font {font(x.font)} != {font(y.font)}")
            if fill(x.fill) != fill(y.fill): diffs.append(f"{k}: fill {fill(x.fill)} != {fill(y.fill)}")
            if border(x.border) != border(y.border): diffs.append(f"{k}: border {border(x.border)} != {border(y.border)}")
            if align(x.alignment) != align(y.alignment): diffs.append(f"{k}: alignment {align(x.alignment)} != {align(y.alignment)}")
        if data_only:
            continue
        ma = sorted(str(r) for r in a.merged_cells.ranges)
        mb = sorted(str(r) for r in b.merged_cells.ranges)
        stats['merges'] = len(ma)
        if ma != mb: diffs.append(f"merges differ: {set(ma) ^ set(mb)}")
        # widths and heights
        def widths(ws):
            w = {}
            for key, d in ws.column_dimensions.items():
                for col in range(d.min or 0, (d.max or 0) + 1):
                    if col <= 64:
                        w[col] = (d.width, bool(d.customWidth), bool(d.hidden))
            return w
        if widths(a) != widths(b): diffs.append(f"column widths {widths(a)} != {widths(b)}")
        def heights(ws):
            return {r: (d.height, bool(d.customHeight)) for r, d in ws.row_dimensions.items() if d.height is not None or d.customHeight}
        ha, hb = heights(a), heights(b)
        stats['row heights'] = len(ha)
        if ha != hb: diffs.append(f"row heights differ: {[(r, ha.get(r), hb.get(r)) for r in sorted(set(ha) | set(hb)) if ha.get(r) != hb.get(r)][:10]}")
        def rowstyle(ws):
            return {r: (font(d.font), border(d.border), align(d.alignment), d.number_format) for r, d in ws.row_dimensions.items() if d.customFormat}
        if rowstyle(a) != rowstyle(b): diffs.append("row formats differ")
        stats['row formats'] = len(rowstyle(a))
        def colstyle(ws):
            return {k: (font(d.font), d.number_format) for k, d in ws.column_dimensions.items() if (d.min or 0) <= 64}
        if colstyle(a) != colstyle(b): diffs.append(f"column formats {colstyle(a)} != {colstyle(b)}")
        # page set-up
        def page(ws):
            ps, pm = ws.page_setup, ws.page_margins
            fit = ws.sheet_properties.pageSetUpPr.fitToPage if ws.sheet_properties.pageSetUpPr else None
            return (ps.orientation, ps.paperSize and int(ps.paperSize), int(ps.fitToWidth or 1), int(ps.fitToHeight if ps.fitToHeight is not None else 1), bool(fit),
                    round(pm.left, 12), round(pm.right, 12), round(pm.top, 12), round(pm.bottom, 12), pm.header, pm.footer,
                    str(ws.print_area), str(ws.print_title_rows), str(ws.print_title_cols))
        if page(a) != page(b): diffs.append(f"page set-up {page(a)} != {page(b)}")
        stats['page'] = page(b)
    return diffs, stats

if __name__ == '__main__':
    diffs, stats = main(sys.argv[1], sys.argv[2])
    for d in diffs[:40]:
        print("  " + d)
    if len(diffs) > 40: print(f"  ... {len(diffs)} differences in all")
    print(f"{sys.argv[2].split('/')[-1]}: {stats.get('cells')} cells, {stats.get('merges')} merges, {stats.get('row heights')} row heights, {stats.get('row formats')} row formats: {'SAME' if not diffs else 'DIFFERENT'}")
    sys.exit(1 if diffs else 0)
