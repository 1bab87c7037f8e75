#!/usr/bin/python3
"""Writes the goods sheets of the import tests and benchmarks as Excel 97 books.

make_goods_xls.py OUT.xls            the small fixture: headers equal to the
                                     goods captions, an unknown type, an unknown
                                     brand, a duplicate code, a price that is not
                                     a number, names with quotes
make_goods_xls.py OUT.xls --numbers  codes, barcodes and prices typed as numbers
                                     (number cells, as a spreadsheet holds them)
make_goods_xls.py OUT.xls --rows N   N generated goods rows (the benchmark), in
                                     sheets "商品1", "商品2" ... of 50,000 rows at
                                     most (an .xls sheet holds 65,536 rows)
"""
import sys

import xlwt

HEADERS = ["商品编号", "商品名称", "型号规格", "基本单位", "条形码", "商品类别", "品牌", "参考进价", "参考销价", "产地说明"]

FIXTURE = [
    ["10001", "可口可乐", "500ml", "瓶", "6901000000011", "饮料", "可口可乐牌", 2.5, 3.5, "上海"],
    ["10002", "雪碧", "500ml", "瓶", "", "饮料", "红星牌", 2, 3, ""],
    ["10003", "芬达's 橙味", "", "瓶", "", "零食's", "", 2, "abc", ""],
    ["10001", "重复的可乐", "", "瓶", "", "饮料", "", 1, 1, ""],
    ["10004", "康师傅面", "", "包", "", "零食's", "", "", "", ""],
]


NUMBERS = [
    [1000000000, "整数编号", "", "个", 6900000000000, "", "", 12.35, 0.1 + 0.2, ""],
    [1234567890123456, "十六位编号", "", "个", 6901234567892, "", "", 3, -2.5, ""],
    # an 18-digit code typed into a spreadsheet keeps its first 15 digits
    [123456789012345000, "十八位编号", "", "个", "", "", "", "", "", ""],
]


def main():
    out = sys.argv[1]
    rows = NUMBERS if "--numbers" in sys.argv else FIXTURE
    if "--rows" in sys.argv:
        n = int(sys.argv[sys.argv.index("--rows") + 1])
        rows = [["G%06d" % i, "商品%d" % i, "型号%d" % (i % 50), "个", "69%011d" % i, "类别%d" % (i % 20), "",
                 round(1 + (i % 1000) / 100, 2), round(2 + (i % 1000) / 100, 2), ""] for i in range(1, n + 1)]
    book = xlwt.Workbook(encoding="utf-8")
    many = "--rows" in sys.argv
    parts = [rows[i:i + 50000] for i in range(0, len(rows), 50000)] if many else [rows]
    for n, part in enumerate(parts, start=1):
        sheet = book.add_sheet("商品%d" % n if many else "商品")
        for c, h in enumerate(HEADERS):
            sheet.write(0, c, h)
        for r, row in enumerate(part, start=1):
            for c, v in enumerate(row):
                if v != "":
                    sheet.write(r, c, float(v) if isinstance(v, int) else v)
    book.save(out)


if __name__ == "__main__":
    main()
