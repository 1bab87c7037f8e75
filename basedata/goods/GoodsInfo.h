#pragma once
// The goods list "商品资料": goods by type tree, quick search by code and
// name, the goods reports of the "报表" drop-down, and the goods editor.
// Cost and purchase prices are masked for operators without the right to see
// them. A deletion takes the goods' components, extra barcodes and empty
// stock rows with it, all or nothing: goods that a bill names, or that are a
// component of other goods, stay ("该记录可能已经发生业务关系！，不能删除").
#include "basedata/forms/BaseLists.h"

class TfrmGoodsInfo : public TBaseList {
    Q_OBJECT
public:
    explicit TfrmGoodsInfo(QWidget *parent = nullptr);
};
