-- The goods library shipped as Data/sysgoods.mdb (an SQLite file): goods by
-- barcode, for filling a new goods record from its barcode in the goods
-- editor. The build writes the file from this script.
create table xtgoods (
    Barcode   text primary key,
    GoodsName text,
    Model     text,
    Unit      text,
    PArea     text
);
insert into xtgoods (Barcode, GoodsName, Model, Unit, PArea) values
('6901234000016', '矿泉水', '550ml', '瓶', '浙江'),
('6901234000023', '纯牛奶', '250ml', '盒', '内蒙古'),
('6901234000030', '绿茶饮料', '500ml', '瓶', '上海'),
('6901234000047', '方便面', '红烧牛肉味 105g', '袋', '河南'),
('6901234000054', '苏打饼干', '400g', '盒', '广东'),
('6901234000061', '洗衣粉', '1.5kg', '袋', '浙江'),
('6901234000078', '牙膏', '120g', '支', '广西'),
('6901234000085', '中性笔', '0.5mm 黑色', '支', '上海'),
('6901234000092', 'A4复印纸', '70g 500张', '包', '山东'),
('6901234000108', '食用盐', '400g', '袋', '江苏'),
('6901234000115', '大米', '5kg', '袋', '黑龙江'),
('6901234000122', '酱油', '500ml', '瓶', '广东');
