-- The demo set ("演示数据", Data/yszt.dat): the template with the base data of
-- a small trading firm, so that the program can be shown without typing a
-- catalogue first. Keys follow the organisation sign 1111.

insert into JBOrgan (OrganNO, OrganCode, OrganName, Telephone, Address)
values ('001', '1111', '示范商贸有限公司', '020-88886666', '广州市天河区体育西路 88 号')
on conflict (OrganNO) do update set OrganName = excluded.OrganName, Telephone = excluded.Telephone,
                                    Address = excluded.Address;

insert into JBDepartMent (DepartmentNo, DepartmentCode, DepartmentName, ParentNo, AutoCode) values
('11110001', '01', '销售部', '0', '11110001'),
('11110002', '02', '采购部', '0', '11110002'),
('11110003', '03', '仓储部', '0', '11110003')
on conflict do nothing;

insert into JBEmployee (EmployeeNo, EmployeeCode, EmployeeName, DepartmentNo, Sex, Duty, MobilePhone, CountermanFlag)
values
('1111000001', '001', '王明', '11110001', '男', '销售经理', '13800000001', 1),
('1111000002', '002', '李娜', '11110001', '女', '业务员', '13800000002', 1),
('1111000003', '003', '赵强', '11110002', '男', '采购员', '13800000003', 0),
('1111000004', '004', '陈静', '11110003', '女', '仓管员', '13800000004', 0)
on conflict do nothing;

insert into JBStore (StoreNo, StoreCode, StoreName, Place, EmployeeNo) values
('1111000001', '01', '总仓', '天河区仓库一号楼', '1111000004'),
('1111000002', '02', '门市仓', '体育西路门市', '1111000004'),
('1111000003', '03', '退货仓', '天河区仓库二号楼', '1111000004')
on conflict do nothing;

insert into JBGoodsType (GoodsTypeNo, GoodsTypeCode, GoodsTypeName, ParentNo, AutoCode) values
('11110001', '01', '办公用品', '0', '11110001'),
('11110002', '02', '电子产品', '0', '11110002'),
('11110003', '03', '食品饮料', '0', '11110003')
on conflict do nothing;

insert into JBBrand (BrandNo, BrandCode, BrandName, ProduceArea) values
('1111000001', '01', '晨光', '上海'),
('1111000002', '02', '得力', '宁波'),
('1111000003', '03', '华信', '深圳')
on conflict do nothing;

insert into JBGoods (GoodsNo, GoodsCode, GoodsName, PinyinCode, GoodsTypeNo, BrandNo, Model, BaseUnit, BarCode,
                     BRefPrice, SRefPrice, CostPrice) values
('1111000001', '0101', '中性笔 0.5mm 黑色', 'ZXB', '11110001', '1111000001', 'GP-1008', '支', '6901234500011', 1.2, 2.5, 1.2),
('1111000002', '0102', 'A4 复印纸 70g', 'FYZ', '11110001', '1111000002', '500张/包', '包', '6901234500028', 16, 24, 16),
('1111000003', '0103', '订书机', 'DSJ', '11110001', '1111000002', '0326', '个', '6901234500035', 9.5, 15, 9.5),
('1111000004', '0104', '文件夹', 'WJJ', '11110001', '1111000001', 'A4 双夹', '个', '6901234500042', 3.8, 6.5, 3.8),
('1111000005', '0201', '无线鼠标', 'WXSB', '11110002', '1111000003', 'M220', '个', '6901234500059', 45, 69, 45),
('1111000006', '0202', '键盘', 'JP', '11110002', '1111000003', 'K120', '个', '6901234500066', 52, 79, 52),
('1111000007', '0203', 'U 盘 64G', 'UP', '11110002', '1111000003', 'USB3.0', '个', '6901234500073', 38, 59, 38),
('1111000008', '0301', '矿泉水 550ml', 'KQS', '11110003', null, '24瓶/箱', '箱', '6901234500080', 24, 36, 24),
('1111000009', '0302', '绿茶 500ml', 'LC', '11110003', null, '15瓶/箱', '箱', '6901234500097', 33, 48, 33)
on conflict do nothing;

insert into JBClientType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) values
('11110001', '01', '企业客户', '0', '11110001'),
('11110002', '02', '零售客户', '0', '11110002')
on conflict do nothing;

insert into JBClient (ClientNo, ClientCode, ClientName, PinyinCode, TypeNo, EmployeeNo, LinkMan, TelePhone, Address,
                      ClientLevelNo) values
('1111000001', 'K001', '广州天成科技有限公司', 'GZTCKJ', '11110001', '1111000001', '刘先生', '020-38001111', '广州市天河区科韵路 16 号', '001'),
('1111000002', 'K002', '佛山顺达贸易公司', 'FSSDMY', '11110001', '1111000002', '黄小姐', '0757-83002222', '佛山市禅城区汾江中路 8 号', '002'),
('1111000003', 'K003', '深圳华南文具店', 'SZHNWJD', '11110002', '1111000002', '周老板', '0755-82003333', '深圳市福田区华强北路 21 号', '003'),
('1111000004', 'K004', '东莞新星学校', 'DGXXXX', '11110001', '1111000001', '吴老师', '0769-22004444', '东莞市南城区宏图路 5 号', '001')
on conflict do nothing;

insert into JBSupplierType (SupplierTypeNo, SupplierTypeCode, SupplierTypeName, ParentNo, AutoCode) values
('11110001', '01', '生产厂家', '0', '11110001'),
('11110002', '02', '批发商', '0', '11110002')
on conflict do nothing;

insert into JBSupplier (SupplierNo, SupplierCode, SupplierName, PinyinCode, SupplierTypeNo, EmployeeNo, LinkMan,
                        TelePhone, Address) values
('1111000001', 'G001', '宁波得力文具厂', 'NBDLWJC', '11110001', '1111000003', '郑经理', '0574-87001111', '宁波市宁海县得力大道 1 号'),
('1111000002', 'G002', '深圳华信电子有限公司', 'SZHXDZ', '11110001', '1111000003', '孙经理', '0755-26002222', '深圳市南山区科技园 3 栋'),
('1111000003', 'G003', '广州饮品批发中心', 'GZYPPF', '11110002', '1111000003', '钱小姐', '020-86003333', '广州市白云区机场路 99 号')
on conflict do nothing;
