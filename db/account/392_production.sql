-- The production documents (documents/production): the master plan, the
-- production order, the material issue and return, the production receipt.
-- The SQL texts of their windows and finders with their grid columns, the
-- numbering rows, the modules of the production group with their rights, the
-- fields of their advanced find.
--
-- The helpers (pg_temp.trade_text, trade_fields, trade_modules, trade_find,
-- goods_names, state_names; stock_document, store_names, store_joins,
-- people_names, people_joins, cost_lines, cost_finder_lines) are the purchase
-- and stock scripts', run before this one in the same session.

-- ------------------------------------------------------------------ the master plan (no lines)

-- The goods a header names and their joins, "#" standing for the header's alias.
create or replace function pg_temp.header_goods_names() returns text language sql immutable as $$
    select ', hg.GoodsCode, hg.GoodsName, hg.Model, hg.BaseUnit'
$$;
create or replace function pg_temp.header_goods_joins() returns text language sql immutable as $$
    select ' Left Join JBGoods hg On hg.GoodsNo=#.GoodsNo'
$$;

select pg_temp.trade_text('SQLSCMPlan', '主生产计划单', '单据',
    'Select a.*' || pg_temp.header_goods_names() || ' From SCMPlan a' || replace(pg_temp.header_goods_joins(), '#', 'a'));
select pg_temp.trade_fields('SQLSCMPlan', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'GoodsName|商品名称|140', 'Quantity|计划生产数|80', 'FinishDate|计划完工日期|110']);
-- the finder: OpenQty what production orders may still draw
select pg_temp.trade_text('SQLSelectSCMPlan', '选择主生产计划单', '单据选择',
    'Select a.* From (Select h.*' || pg_temp.header_goods_names()
    || ', IsNull(h.Quantity,0)-IsNull(h.ManuQuantity,0) As OpenQty'
    || ', Case IsNull(h.StopFlag,0) When 1 Then ''已终止'' Else '''' End As StopName' || pg_temp.state_names()
    || ' From SCMPlan h' || replace(pg_temp.header_goods_joins(), '#', 'h') || ') a');
select pg_temp.trade_fields('SQLSelectSCMPlan', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'GoodsCode|商品编号|80', 'GoodsName|商品名称|140', 'Model|规格|80', 'BaseUnit|单位|50', 'Quantity|计划生产数|80',
    'ManuQuantity|已下达数|80', 'OpenQty|未下达数|80', 'FinishDate|计划完工日期|110', 'SaleORder|销售订单|130',
    'StopName|终止|50', 'CheckName|状态|60', 'Operator|制单人|70', 'CheckMan|审核人|70', 'Memo|备注|160']);

-- ------------------------------------------------------------------ the production order

select pg_temp.trade_text('SQLSCManuOrder', '加工单', '单据',
    'Select a.*' || pg_temp.header_goods_names() || pg_temp.people_names() || ' From SCManuOrder a'
    || replace(pg_temp.header_goods_joins() || pg_temp.people_joins(), '#', 'a'));
select pg_temp.trade_fields('SQLSCManuOrder', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'DepartmentName|部门车间|100', 'GoodsName|商品名称|140', 'Quantity|生产数量|80']);
select pg_temp.trade_text('SQLSCManuOrderDetail', '加工单明细', '单据',
    'Select a.*' || pg_temp.goods_names() || ' From SCManuOrderDetail a Left Join JBGoods g On g.GoodsNo=a.GoodsNo');
select pg_temp.trade_fields('SQLSCManuOrderDetail', 'OrderNo', array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160',
    'Model|型号规格|80|r', 'Unit|单位|50', 'UnitQuantity|数量|70', 'Quantity|基本数量|75', 'CKPrice|成本价|75|r',
    'TakeQuantity|已领料|70|r', 'UsedQty|已耗用|70|r', 'MixUnit|混合单位|90|r', 'Memo|备注|140',
    'BaseUnit|基本单位|0|r', 'OrderNo|单据编号|0|r', 'SerialNo|序号|0|r']);
-- the finder: OpenQty not yet received; its lines what is still to issue
-- (OpenTake) and what was issued and not used (Unused)
select pg_temp.trade_text('SQLSelectSCManuOrder', '选择生产单', '单据选择',
    'Select a.* From (Select h.*' || pg_temp.header_goods_names() || pg_temp.people_names()
    || ', IsNull(h.Quantity,0)-IsNull(h.InStoreQty,0) As OpenQty'
    || ', Case IsNull(h.InAllFlag,0) When 1 Then ''已完工'' Else '''' End As InAllName' || pg_temp.state_names()
    || ' From SCManuOrder h' || replace(pg_temp.header_goods_joins() || pg_temp.people_joins(), '#', 'h') || ') a');
select pg_temp.trade_fields('SQLSelectSCManuOrder', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|单据日期|135',
    'DepartmentName|部门车间|100', 'GoodsCode|商品编号|80', 'GoodsName|商品名称|140', 'Quantity|生产数量|80',
    'InStoreQty|已入库|70', 'OpenQty|未入库|70', 'BeginDate|开工日期|110', 'EndDate|完工日期|110',
    'MPlanOrderNo|主生产计划|130', 'InAllName|完工|50', 'CheckName|状态|60', 'EmployeeName|生产工人|70',
    'Operator|制单人|70', 'CheckMan|审核人|70', 'Memo|备注|160']);
select pg_temp.trade_text('SQLSelectSCManuOrderDetail', '选择生产单明细', '单据选择',
    'Select a.* From (Select d.*' || pg_temp.goods_names()
    || ', IsNull(d.Quantity,0)-IsNull(d.TakeQuantity,0) As OpenTake'
    || ', IsNull(d.TakeQuantity,0)-IsNull(d.UsedQty,0) As Unused'
    || ' From SCManuOrderDetail d Left Join JBGoods g On g.GoodsNo=d.GoodsNo) a');
select pg_temp.trade_fields('SQLSelectSCManuOrderDetail', 'OrderNo', array['GoodsCode|商品编号|80',
    'GoodsName|商品名称|160', 'Model|型号规格|90', 'BaseUnit|单位|50', 'Quantity|需用数量|70',
    'TakeQuantity|已领料|70', 'OpenTake|未领料|70', 'UsedQty|已耗用|70', 'Unused|未耗用|70', 'OrderNo|单据编号|0']);

-- ------------------------------------------------------------------ issue, return, receipt

-- issue and return: a store, a department, the production-order line of each
-- line (RelatedOrderNo, OrderSerialNo)
select pg_temp.stock_document(k.master, k.caption, k.head, k.head || 'Detail', k.finder, k.finder || 'Detail',
    '选择' || k.caption, pg_temp.store_names(), pg_temp.store_joins(),
    array['StoreName|仓库|100', 'DepartmentName|部门车间|100', 'CKAmount|成本金额|90'],
    array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|80|r', 'Unit|单位|50',
          'UnitQuantity|数量|70', 'Quantity|基本数量|75', 'CKPrice|成本价|75|r', 'CKAmount|成本金额|85|r',
          'RelatedOrderNo|生产单号|130|r', 'MixUnit|混合单位|90|r', 'Memo|备注|140', 'BaseUnit|基本单位|0|r',
          'OrderSerialNo|生产单行|0|r'],
    array['StoreName|仓库|100', 'CKAmount|成本金额|90'],
    pg_temp.cost_finder_lines() || 'RelatedOrderNo|生产单号|130'::text)
from (values ('SCTakeMaterial', '领料单', 'SQLSCTakeMaterial', 'SelectSCTakeMaterial'),
             ('SCReturnMaterial', '退料单', 'SQLSCReturnMaterial', 'SelectReturnMaterial')) k (master, caption, head, finder);

-- the receipt: the produced goods into a store at the cost of the material
-- the lines consume from the order's lines (RelateOrderNo, OrderSerialNo)
select pg_temp.stock_document('SCInStoreOrder', '生产验收入库单', 'SQLSCInStoreOrder', 'SQLSCInStoreOrderDetail',
    'SQLSelectSCInStore', 'SQLSelectSCInStoreDetail', '选择生产入库单',
    pg_temp.store_names() || pg_temp.header_goods_names(),
    pg_temp.store_joins() || pg_temp.header_goods_joins(),
    array['StoreName|验收仓库|100', 'ManuOrderNo|生产单号|130', 'GoodsName|商品名称|140', 'Quantity|入库数量|80',
          'CKAmount|成本金额|90'],
    array['GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|型号规格|80|r', 'Unit|单位|50',
          'UnitQuantity|数量|70', 'Quantity|耗用数量|75', 'TakeQuantity|已领料|70|r', 'UsedQty|已耗用|70|r',
          'CKPrice|成本价|75|r', 'CKAmount|成本金额|85|r', 'MixUnit|混合单位|90|r', 'Memo|备注|140',
          'BaseUnit|基本单位|0|r', 'RelateOrderNo|生产单号|0|r', 'OrderSerialNo|生产单行|0|r'],
    array['StoreName|验收仓库|100', 'ManuOrderNo|生产单号|130', 'GoodsCode|商品编号|80', 'GoodsName|商品名称|140',
          'Quantity|入库数量|80', 'CKPrice|单位成本|80', 'CKAmount|成本金额|90'],
    pg_temp.cost_finder_lines());

-- ------------------------------------------------------------------ numbering

insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values
('SCMPlan', 'JH', 0, 0, 0),
('SCManuOrder', 'SC', 0, 0, 0),
('SCTakeMaterial', 'LL', 0, 0, 0),
('SCReturnMaterial', 'TL', 0, 0, 0),
('SCInStoreOrder', 'CR', 0, 0, 0)
on conflict (BillName) do nothing;

-- ------------------------------------------------------------------ modules, rights and the advanced find

select pg_temp.trade_modules(2008, '生产管理', array['frmSCMPlan|主生产计划单', 'frmSCManuOrder|加工单',
    'frmSCTakeMaterial|领料单', 'frmReturnMaterial|退料单', 'frmSCInStoreOrder|生产验收入库单']);

-- plan and order: no store; the goods they make
select pg_temp.trade_find(array['frmSCMPlan', 'frmSelectSCMPlan'], '',
    array['frmSCMPlan|GoodsNo|商品|5|10', 'frmSelectSCMPlan|GoodsNo|商品|5|10',
          'frmSCMPlan|FinishDate|计划完工日期|3|2', 'frmSelectSCMPlan|FinishDate|计划完工日期|3|2'], '');
select pg_temp.trade_find(array['frmSCManuOrder', 'frmSelectSCManu'], '',
    array['frmSCManuOrder|GoodsNo|商品|5|10', 'frmSelectSCManu|GoodsNo|商品|5|10',
          'frmSCManuOrder|MPlanOrderNo|主生产计划|1|1', 'frmSelectSCManu|MPlanOrderNo|主生产计划|1|1'], '');
select pg_temp.trade_find(array['frmSCTakeMaterial', 'frmSelectSCTakeMaterial', 'frmReturnMaterial',
        'frmSelectReturnMaterial', 'frmSCInStoreOrder', 'frmSelectSCInstore'],
    'StoreNo|仓库|13',
    array['frmSCInStoreOrder|ManuOrderNo|生产单号|1|1', 'frmSelectSCInstore|ManuOrderNo|生产单号|1|1',
          'frmSCInStoreOrder|GoodsNo|商品|5|10', 'frmSelectSCInstore|GoodsNo|商品|5|10'],
    'CKAmount|成本金额');

-- ------------------------------------------------------------------ print templates

-- The default print template of each document (written by
-- tests/documents/print/test_bill_print.cpp with QUENDO_WRITE_DOC_TEMPLATES, which
-- also checks them against the documents).
insert into XTReport (ReportName, ModuleNo, Report, IsDefault) values ('退料单', 'frmReturnMaterial', '\x5175656e646f525401000100b0040000f53be06c00001df278dac5994d6fdb3618c7bfcac01dba022a214ab22ce5566ceb7658b602c9b083e00363718e16bd7832dd360d0a74d84b020c41336469b0a15b9a615b7208820e7bc9e0a6df2656e2d3bec248bb8a2925b16529b6055f4c89e2ef7948feff14b90216b06f37c08cb5021689535ba460465525b0e4f836980121a907219d77a84b80048285cf4895f61ec6ae53f3d913558fddf834f059bd15b010b8ac160d9b44020de7210133489740d3b749e83a3ee9dd7ac49e0fb1473e716cba086664a848c067ffd9cbe28642d60c6b4596644929972524572440c90356063a8f1f474f7f68af6fb1c7e8729dd7eade7924f5995c91e935873ca0d9f709b691d82c522553866ae292f43e046b3e5a3f3c3d7eda7e72f4dff18f964d1bb3d8f16110b248fda092872d083dccdfbdccae5bb3b3b76c1b0c2656fac4a69286cd1641b4fd5bf46ce7420436a6a472cdf955fbb4c8d0a09eb886e3aefdc3884f5aad046b9d849806e175a36a89a1600e26eb7cb9dfd9de3f7bf57b67fb2f11ce26751c528ff894bff9ba114b03fb7e08f2c9cbcd766b53846db02c927170ea837b7d586ebb733dd5ebc4abbbc132190b6e59ec79a534644cfeba1afdb92fa279c4bb38f72b1c2a96561d96ceb5b51ab84dcfe7cd92309fb89a71382cb4523a325ef23ab4b7719d3a818f52caaa4203b120199310d4d637edcd2f7aca968a4402f7435c8f357c5c9082aac580b2a4a5c7b87e19757b63fd74efc554a80575d37588b492718eaaf15423881243df48f1fffc2dcbf7d9de57d1f3e3a9f00b926794a1cab22ec71792b81f424531c51052fc4c9b5fad4f855c504224cbb0a40994264737604991fbdda12a49f468eb4567f5c954d04571442694f574d64d68686a393d43775ad1b38329620b228954039a9cfb4ada686d83d19ebc9c8e9818026ac98065cea92850334c61822a97117756bfebfcf2d354a04dd13311545401968b89aa41b1e882189e7ebf73d2da6353725a128e6441c35109eaaa302bcdab9c273a3a6a6fac4d51491012adc7849a563613d86a19caa2bce85a6a6676170483d8af5c0b78b84149f80ea6f88a95c025ab99ace1dd71886b67f17eab160476a31ad8a3aeab4622c965f03db41c4bbe91d00abab8e5b1d4b9e3042c68d356d377e820beb0205f5133ee027edec43e75e8f23841f359af3509b491ecd5aa2ed543a74af200c51b0e3294653002601e53659cd80b9a3e1de7ec286a9c56485c4c899d6f17673439ce659196e73c1836850b931575416bf85730d204eb6b343d0f87cb597c2fbfc5df0902e6af993e8037d6ce0e77b326b828d188663809a4dc263809b8dc0698451b8bc2e577bf49d0e5b4bcb98f67dfeafbdecdcc46531437a30d1640c9e37f5db45c06d8cde3b90bdeac4c4a61f29be224e846f5c18930e577c06bda8a9e63d5125e5586c3f6a20f77a3e7ffa676caab8ba4bae4617ffcc7511c78e07154c6002e9e477563b8f43c2ab1a230ce9713755c23bd7eccb2a79e1a1f97847697bdefc320712ed03d9314d84f0f0eacbbb7df7bf7cd4a67f7ef37da5fff61cd7f347ffb035e34c78b2e92b3ba9c9313c41128489680cbcf62abb84ee2f1cb564635c76f741d458a7facf6fd1ea8629619fa3d1c3a78c125bd38e32ea14148e728cfc23dec3679d18d1bbcedff019e99245c'::bytea, 1);
insert into XTReport (ReportName, ModuleNo, Report, IsDefault) values ('生产验收入库单', 'frmSCInStoreOrder', '\x5175656e646f525401000100aa050000a4d2a39d0000256d78dac59a5d4fdb5618c7bfcae45d74955ccbe7c52f87bb6a5bb78bb155826917562e0ef11978c476ea386d19aab4696b41da509980a24ddd5aaa31d08450f756264abf0d09e46a5f61c771431c27b51d3b2416128a5f7fcf799ef3fcff7e5916e6a863d6842963595860d6fc822f4c614514162dc714a6048f555dcf9fb5fc0a1344c19dfb8295fd70675ab1e61dbe47d9e61b3e771d7edcb230e756f851be5767a250b3be64c2145045a1ee98ccab580e0b37dde3fb7bd4669f59a6bf204cc912140587ffe627eb5cc8e397e157914559849a2602b9240a3ebbcbd709679b4f4e8ff75abf7fdfdc7cd1b8bfdb38de68ac6df143fca56a7086f65ef7c42e5f25caf79a494e40f890511344110012892ca19e4554bb40fcf2cdb5c3b393478d8747ff9dfc64987e6d9a5a8ee47a3c6ac72de561733d9b06e75ee2cbb5e9e96ba6292413c32e318171d86c1134b7779b8f9ff44560529f95463cbea84b0b742ca93d4b3aeeea0b4e7c7a7cdcc35a651ef55d6fd4a8b8a714483259eb9bfdd6f6fef9abdf5adb7f47e14c56a59e6f33c70fce3c6a442531f769c8ed8974fa72834fa428728d8f25bb0c5a3539f729b8e1ece7e98f4d369b3af522132e01588b56005432f11dedc6ca93d9d58abbc42e6544f5a4fca70137b61e3436be6eacaf9ded3d8f02cfbbae59bb0c5a9298ff34dcf3bd6f9b4f4f7a32ef9aac326a482047938e406aff3c7db516859aa33556772c7fe45c2029d7699c617136b79eb7561ec627cfad3a757ccb5f1a39314ccc77ead0b615be1fb9106e475d654996537415a09e42d092699babebcdc707ad951f5acf7e8ed29617a9edd69dd197034e2c8714dac6af2bcdbff67b0a81d9fdedb3145076aca12a75bd61d9add46d27e0605e3e73483af1f1589578a8c19ad7b1be4babbee53a20e60c91a4221921a0294851b869e570f1c616dab25848a270c7a3d58e19bd2cda48e1f791ca2286bcf808d67455834457f8ff41f8615f9e087ea4f05585e3131dc818aa0a965130f680e3630d1184544ca04e500cff97eff8b887dd7a22f89199a1ab928ab182891626411703532f01a81115caba82645d56e2c3df6ee913218fda3922691a54006f9c3ac200e2805c9790460056092018f120f45ef2b0574e843c6aed38265080aae89aaa0531c0009d4817d4eda1c7bde8e75f6d9f6dee4f308088d5034893748c5419e844d11056330c7de3e8cfd6b307cd473f4e043e620381a24a10420deb7a98848cf4610226421fb5851ab7099d71578806b2d44e28bda72f27d3eba37e91434a90201de9ba0a158504f4908b73a7f9cb10a94419441f1a87c90410d1560878c3047c02602c6b8a0e49aad6368f8e1aebab13ec9951970931b7491868b20ac228820420556a8772919678bf6f7ba124f637da209bd67ce6bd477dfa061334c0d9650def86c52ae650b6c768dfb895f94dd190667328a462dec6c87b73391463310363e4b9af1c8aafa04331d2ee2fbd827c057d489b2fcb6d5a51cea2aec3180764416761f874918d83b3a88930ea3566deba5cc6a256c1282f563dabccf2300e7a7490a98717340846ce4708c3094d211360d8d6dd1ccfbc86232caaf346fa230e8023e25eabdb36f596b2287b7e1373c375b98318eee9c6faeaf9e14ed6912e8a9657eec7c19657e6c7c1965be2b374a5a270b9f57d1c7085457de6d3e977baca7e3573af2f0a9e5be8c701975fddc741975fd70bd0e511f4b05d1755f476855ec8fad5d2b89a795e951f0b5b7e7d1fd16b95197e588f126b52da1bd4c39de6d37f63ef7bcb0bacbc6853e7f2bffe088013bffec81840ffe71fed18067efed1e397f40bb354a5f32ccc6396d741b1fa1810da4d7ebe8fdd9ed7efedcf81a2af340f0e8c9bd73f78ffed526be79fb71af7ff30663f99bdfe51b06a2658d54fce8f0d3803824e0410c8a250093e832ad32aebd42ff77df3961304c03777fef8d177425048348e7e9b7a169dabb030ce4e4a7cd7f367fc60146ed34a3d5875e54a70edff01673d7154'::bytea, 1);
insert into XTReport (ReportName, ModuleNo, Report, IsDefault) values ('主生产计划单', 'frmSCMPlan', '\x5175656e646f525401000100b5020000269eb6ce00000a3478dabd96cf6fd33014c7ff15640ebb7855926e6dd3db0efc385098b44a1caa1edcc66bcd12bb38eea0549340e2c70e5420d8404248db10d3384c1508c1a631fe9b26ed4efc0bd82da5c9ca92823aac5c62fbf97d9edfd77e6e8212a2960bb28526a86252a90a904d9a10ac106a812ce0b8c6b8c813616300012bddc26531988c6c52a17246d99103cb8c4abb2628315b5a095ec710b8e41e06593d05419d5a98db84e2c1d09a9ccf91836f124b5441564b181050f92f171b3ae2d28df4a2410d1ae934d4b5220402df957da073f8adbbb1d539daebb577bcf5175e6b53ce178d9a32ef4f598323383b08f70b488bf07f15234b0ffad793d0d412c95083a9118d74efb7dadde357deb3831fc76f0a96707388d004e33264ca8affc2c6b883d4da0dd96673b959cb02d1c4c688d8344ec34e1681ff7ad77fbb35168185042e4e797f93235a3d339748855a3ceefa5749dc393a0ab1d6304782f169a3ce85a460c6906d3ef65e3ef09eb7ba7b1f837015c62c572d3a6dbaf9c8b4c7d0f6f61efadbc7414e8759d89e36632a3ad966ac363bdf5b41c81272719d12316dce7430d3c67cccdef56f9ec12de46f86927dbb8ea820a2f17f0e7e264a019345e1b59f7a07bbe3c77f9950e256cfe3fc9b919288a33ed9b8ef6db47bed77521b415e17d9b87f654d1b57d782d248ea318a7dffc4fffc2174acb0335e068a8a6a586e33bfabad5b771cc41b6754dabfa55f9266e16216c3dedef1b70f4f5dade52a2eaf38889ebfa0156e74259b047f5cc9fd08fe28e433b25043157c993181f9244f9e41bc66441e16e57ad759e882e9bf6a02ecddfdfdc2e2c2954b178b273b5f2e788f3e15f237f20bd754d792ea1a2797b68a53110c2330740d025bbde6caa88687cf3029a80aa12a00393cfca4f59d01a861a625fa2ae204956c3c887398105951c59250bbb08aecbaea9a9951be7f024f5d5b48'::bytea, 1);
insert into XTReport (ReportName, ModuleNo, Report, IsDefault) values ('加工单', 'frmSCManuOrder', '\x5175656e646f5254010001001d050000260d24f00000232f78dac59a5b6fdc4414c7bf0a320f05c9b53cb6d797bc5540e18140a504f160e561763d6c4c7cab77b66d882a1541db08881ad1a611a8220922240f5154aea9d2f4dbc4ceee135f81f16eb73bf66e7cdb9b95978c3d9edf3973cefccf78768da942c7683073fa1ab38cccfa3266e6a40acbac988ec1cc313ef25c1f2f9ad8420ccbb8d52f510d771f86965977c813359bdcf8c27548bf35a6ea5aa417f69b88651ae65788990332cb341d03f996e9a0eeadbbe4791fdae873d3c0cbcc1ccf092ce390ffc9cb7a03f96418320acff2aca0282ce0975806a33ba48d09bedb0d4ef6838d2df2185ef5a25e9d3b77d93e934533bde6e05386fd084103d0c30291d5784e8c5dac4c416c6c851bc717674f834727ff9dfdac1bb8310f4d87737d62a9e32e9561737d1b46ef5e25d7d5f9f9ab86c1a4130b7d624d48c2e6b320dcde0f9fed0c5860408c96c6ec5fb14f0b548993635736eefabf84f8fcf434c6ea211f62d71f37aa140b052d9dacfdcd617bfbb0f5eaf7f6f6df349c813ce8631b39387af3b8112ba9739f817cf164e7fcf4806451c29fc8f62c7715a14900cbe9d39f411c6c3d081e7f3d986f75d7351a35d7183bae42878050c943176c6e5c1c3c1fa09b8433d5b4d9cfa26d1d7c1bee9ed19c3671a0356e462d75c2335d4a92fdd5060d59850dd4744c3c6e4ec0d3532d823ca9136e3d6f3f7c44d3dd6c42079b7875ec74206daab368cf5fbcec02b78ef782f51f6373ee59d099aa5c01213522b26c09ceee91156b50b0aaa84e4a95b28255dc0a31162e4a06f4f10f43a191634c426381941a2d59b0277f06f7f783d3c724bc6958d369109145372710dd95f490c802feed61f8d7612caa913d18cd4b1166afb695b97e715b73ada6ed4420c82f57dd6a3d0389b195a4ad51cb6b63df831e365d07244a5b915301590909d370a94b58c232b77de8f58ae849415269da03e45929194df230eaae04ce849a4a4b59e6805451dfa04a91ab010762c1a526f87ff99ef8bb2b8d33e1a73257553891789def5d808d36249c2068b40909fe8e5ece849cce619ee72a1245a945e82a5711f8fe7488421cbd2ba63341a78b52a071bc9cf4bac6a992a8243374e7347c7634436caa3805a2ca6911f7a5b4e1fa26a13d7f399bc584aa544145e5944a8e80203ad4fef541f8f4a79910d375aba27082c2c757921cf4ad7bdb174f0e67424f57b340ab708a96c8c6a19a139e9c049beb335c43e8325720712cf3d42a12618b0a4737c9b294f07aa7144863bfb40ab0610323ff7d88e12535c090ca26af79d74d641979545f2fbb932d44524adaf5b2dbd8426823eab75e660f5b08704481d6b3f6aefe887ca3ca700730cf367654d072a2ab4f03ad90b0eab515cf376b68924065e453c770054dc35ba32aa5de6c20a3f8aeb2d8da5b4a0f75dbbc53e25b5331b251254fcfdeec0289d2b946d3b6a1bf9a47e4caebf975d725629a6b9fbbb9de3adecbebe051890a2adf34904a2bde34e04aab5d9eb56654b8f252370dba92fab6f0d9fc3b7d917b37f7c23d2a6e4ecd9b064a31b59b065179899b46921615b7a9309597b5317d585e20dd6202a47059874dc77be1ee8bc461686d19d5566ce84cfe5821024e3dcbcf69c0e03143c786a1070db132417d532378b08ebaf398e77b78223e86987683bcef13377696daf941077da27674a4dfb8f6e1076f2fb5f7fe792bb8ff87bef8e9e2b58fa3a685a869909cf48d3823829e0502e059c68a7ec852831eeac52f2977eaa6d3e8c804dbfb23bd6f7741054d21e8b7a06fc2aa85ba76f6a604bb3e5ec091176e41ab19355db9128dfd3fc308dc21'::bytea, 1);
insert into XTReport (ReportName, ModuleNo, Report, IsDefault) values ('领料单', 'frmSCTakeMaterial', '\x5175656e646f525401000100af04000057e184b200001df278dac5994d6fdb3618c7bfcac01dba022a214ab22ce5566ceb7658b602c9b083e00363718e16bd7832dd360d7a18b6350186a019b234d8d02d4db12d39044187bd6448d36f132bf1695f61a45dc594e2d8b214db822fa644f1f73c24ff7f8a5c010bd8b71b60c65a018bc4a92d5230a3aa1258727c1bcc8090d48390ce3bd4254002c1c217a44abb0f63d7a9f9ec89aac76e7c1ef8acde0a58085c568b864d228186f3908019a44ba0e9db24741d9f746f3d62cf87d8239f39365d0433325424e0b3ffec657143216b86b5224bb2a494cb12922b12a0e4012b03ed178fa3a73fb6d6b7d86374b9ce6b75ee3c927a4caec8f486431ed0ec8704db486c16a99229433571497a0f82351fad1f9e9d3c6d3d39faefe427cba68d59ecf8300859a47e50c9c316841ee6ef5e66d7add9d95bb60d06132b3d625349c3668b20dafe2d7ab67329021b5352b9e6fcaa3d5a6468504f5cc371d7fe61c4a7c7c709d63a09310dc2eb46d51243c11c4cd6fe7abfbdbd7ffefaf7f6f65f229c4dea38a41ef1297ff375239606f6fd10e4d3579bade34d11b6c1b248c6c1a90feef561b9edccf554af13afee06cb642cb865b1e795d29031f9eb6af4e7be88e611eff2dcaf70a8585a7558bad0d66ae0363d9f374bc27ce26ac6e1b0d04ae9c878c99bd0dec575ea043e4a29ab0a0dc482644c42505b8f5b9b5f75952d158904ee87b81e6bf8b82005558b0165494b8f71bd1f756b63fd6cefe554a80575d37588b4927181aaf15423881243df48f1fff21dcbf7f9de37d1f393a9f00b926794a1cab22ec71792b81f424531c51052fc4c9b5faf4f855c504224cbb0a409942647376049917bdda12a49f468eb657bf5c954d04571442694f574d64d68686a393d43778ea3670753c4164412a9063439f795b4d1da06a33d7d351d313104d49201cb9c5351a06698c20455fa11b757bf6fbff8792ad0a6e899082aaa00cbc544d5a05874490ccf7ed8393dde6353725a128e6441c35109eaaa302bcdab9c273a3a6a6dac4d51491012adc7849a563613d86a19caa2bce85a6a6676160483d8af5c0b78b84149f81ea6f88a95409fd54cd6f0ee38c4b5b378bf550b02bb510dec51d7552391e432f82e5a8e25df4868055ddcf258eadc710216b469abe93b74105f5890afa8197700bf6c629f3a74799ca0f9acd79a04da48f66a5597eaa153257980e20d0719ca321801308fa9324eec054d9f8e737614354e2b242ea6c4ceb78b339a1ce7b248cb731e0c9bc285c98abaa035fc2b186982f5359a9e87c3e52cbe97dfe2ef0401f3d74c1fc01b6be787bb59135c946844339c04526e139c045c6e03cca28d45e1f2bbdf24e8725adedca7b3eff47cef6666a3298a9bd1060ba0e4f1bf0e5a2e03ece4f1c2056f5626a530f94d711274a3fae04498f23be0356d45cfb16a09af2ac3617bd187bbd1f37f533be5d545525df2b03ffee3280e3cf0382a630097cfa33a31f43d8f4aac288c8be5441dd748b71fb3eca9a7c6479fd0eeb2f77d1c24ce053a679202fbd9c18175f7f607efbf5d69effefd56ebdb3facf94fe66f7fc48be678d165725697737282380205c91270f9596c15d7493c7ed9caa8e6f88d8ea348f18fd5bedf0555cc3243bf8743072fb8a41b67dc253408e91ce559b887dd262fba7183b7fd3f263424ac'::bytea, 1);

-- ------------------------------------------------------------------ bills of materials

-- Every save of components takes this lock first (the components editor, the
-- goods editor), so that two workstations never close a cycle together: the
-- second saves after the first and its check sees the first's rows.
create or replace function P_LockBom() returns void language sql as $$
    select pg_advisory_xact_lock(hashtext('JBGoodsCombine'))
$$;

-- Refuses the components of goods pGoodsNo (as stored now, in the caller's
-- transaction) when one of them contains the goods itself, directly or over
-- further levels: a cycle would make every explosion endless.
create or replace function P_CheckBomCycle(pGoodsNo citext) returns void language plpgsql as $$
declare
    offending citext;
begin
    with recursive down(top, g, path) as (
        select c.CGoodsNo, c.CGoodsNo, array[c.CGoodsNo]
          from JBGoodsCombine c where c.GoodsNo = pGoodsNo
        union all
        select d.top, c.CGoodsNo, d.path || c.CGoodsNo
          from down d join JBGoodsCombine c on c.GoodsNo = d.g
         where d.g <> pGoodsNo and not c.CGoodsNo = any(d.path)
    )
    select top into offending from down where g = pGoodsNo limit 1;
    if offending is not null then
        raise exception '商品《%》已直接或间接包含《%》，不能作为它的物料！',
            coalesce((select GoodsName from JBGoods where GoodsNo = offending), offending),
            coalesce((select GoodsName from JBGoods where GoodsNo = pGoodsNo), pGoodsNo)
            using errcode = 'QR001';
    end if;
end $$;

-- The explosion of every goods with components whose code and name contain
-- the texts given (empty: any; matched as typed, "%" and "_" included), depth
-- first in tree order: the top goods, the level (0 the top), a sort key that
-- orders the rows as the tree shows them, the goods' columns, the quantity
-- per unit of the direct parent and its loss rate, the quantity per unit of
-- the top, and CycleFlag 1 on a goods already on its path (not expanded).
create or replace function Expand(pGoodsCode citext default '', pGoodsName citext default '')
returns table (TopGoodsNo citext, LevelNo integer, SortKey text, GoodsNo citext, GoodsCode citext, GoodsName citext,
               Model citext, BaseUnit citext, Quantity numeric, LoseRate numeric, TotalQty numeric, CycleFlag integer)
language sql stable as $$
    with recursive tops as (
        select distinct c.GoodsNo
          from JBGoodsCombine c join JBGoods g on g.GoodsNo = c.GoodsNo
         where strpos(g.GoodsCode, coalesce(pGoodsCode, '')) > 0 and strpos(coalesce(g.GoodsName, ''), coalesce(pGoodsName, '')) > 0
    ),
    tree(top, lvl, sortkey, g, qty, lose, total, path, cyc) as (
        select t.GoodsNo, 0, array[coalesce(j.GoodsCode, t.GoodsNo)::text], t.GoodsNo, null::numeric,
               null::numeric, 1::numeric, array[t.GoodsNo], false
          from tops t left join JBGoods j on j.GoodsNo = t.GoodsNo
        union all
        select p.top, p.lvl + 1, p.sortkey || coalesce(j.GoodsCode, c.CGoodsNo)::text, c.CGoodsNo,
               c.Quantity, c.LoseRate, p.total * coalesce(c.Quantity, 0), p.path || c.CGoodsNo, c.CGoodsNo = any(p.path)
          from tree p
          join JBGoodsCombine c on c.GoodsNo = p.g
          left join JBGoods j on j.GoodsNo = c.CGoodsNo
         where not p.cyc
    )
    select t.top, t.lvl, array_to_string(t.sortkey, '/'), t.g, j.GoodsCode, j.GoodsName, j.Model, j.BaseUnit, t.qty, t.lose, t.total,
           case when t.cyc then 1 else 0 end
      from tree t left join JBGoods j on j.GoodsNo = t.g
     order by t.sortkey
$$;

-- ------------------------------------------------------------------ planning tables

alter table XSOrderDetail add column if not exists PlanFlag smallint default 0;

-- An MRP run: its boxes 考虑安全库存 (SafeFlag) and 考虑损耗率 (LoseFlag).
create table if not exists SCMrp (OrderNo citext primary key);
alter table SCMrp add column if not exists OrderDate timestamp, add column if not exists Operator citext,
    add column if not exists SafeFlag smallint default 0, add column if not exists LoseFlag smallint default 0;
-- Its rows: per chosen plan its production (计划生产需求, BillOrderNo the plan);
-- per netted goods its opening stock, events, material needs (物料需求, naming
-- the plan they derive from) and suggestions (建议生产 / 建议采购), with the
-- goods' level in the run.
create table if not exists SCMrpDetail (OrderNo citext not null, SerialNo integer not null,
                                        primary key (OrderNo, SerialNo));
alter table SCMrpDetail add column if not exists GoodsNo citext, add column if not exists Quantity t_qty,
    add column if not exists OrderName citext, add column if not exists BillOrderNo citext,
    add column if not exists WorkDate timestamp, add column if not exists InOutFlag smallint default 0,
    add column if not exists LevelNo integer default 0;
-- The demand consolidation's rows: IsZhengHe 0 the latest run of a goods, 1
-- its confirmed result; ID the order of the walk, RunID the run that wrote them.
create table if not exists SCMrpPlanBala (ID integer generated by default as identity primary key);
alter table SCMrpPlanBala add column if not exists GoodsNo citext, add column if not exists WorkDate timestamp,
    add column if not exists OrderName citext, add column if not exists OrderNo citext,
    add column if not exists IsZhengHe smallint default 0, add column if not exists InOutFlag smallint default 0,
    add column if not exists Quantity t_qty, add column if not exists IsSafe smallint default 0,
    add column if not exists RunID bigint;
create index if not exists SCMrpPlanBala_Goods on SCMrpPlanBala (GoodsNo, IsZhengHe);
create sequence if not exists SCMrpRun_seq;

insert into XTTables (TableName, TLevel, TType, SysDefault)
values ('SCMrpDetail', 6, 0, 0), ('SCMrp', 5, 0, 0), ('SCMrpPlanBala', 5, 0, 0)
on conflict (TableName) do nothing;

insert into JBBill (BillName, PreNo, OrderNo, BillLine, BillCount) values ('MrpCal', 'MR', 0, 0, 0)
on conflict (BillName) do nothing;

-- The lines a run of this connection leaves out of the sales demand (listed
-- and not chosen): each connection its own.
create or replace function P_MrpExclusions() returns void language sql as $$
    create temp table if not exists SCMrpOrder_Temp (OrderNo citext, SerialNo integer)
$$;

-- ------------------------------------------------------------------ planning functions

-- The open sales-order lines of combination goods not yet planned: audited
-- orders neither stopped, finished, red nor reversed; delivery (else order)
-- date from BeginDate to EndDate by day; number and goods code containing the
-- texts given. PQuantity proposes the open remainder, FinishDate a day before
-- the delivery.
create or replace function P_AutoCreatePlan(BeginDate timestamp, EndDate timestamp, ORderNo citext, GoodsCode citext)
returns table (btSelect integer, OrderDate timestamp, DeliveryDate timestamp, OrderNo citext, SerialNo integer,
               GoodsNo citext, GoodsCode citext, GoodsName citext, Model citext, BaseUnit citext, Quantity numeric,
               PQuantity numeric, FinishDate timestamp)
language sql stable as $$
    select 0, h.OrderDate, coalesce(h.DeliveryDate, h.OrderDate), d.OrderNo, d.SerialNo, d.GoodsNo, g.GoodsCode,
           g.GoodsName, g.Model, g.BaseUnit, d.Quantity, coalesce(d.Quantity, 0) - coalesce(d.OutStoreQty, 0),
           coalesce(h.DeliveryDate, h.OrderDate) - interval '1 day'
      from XSOrderDetail d
      join XSOrder h on h.OrderNo = d.OrderNo
      join JBGoods g on g.GoodsNo = d.GoodsNo
     where h.CheckFlag = 1 and coalesce(h.StopFlag, 0) = 0 and coalesce(h.FinishFlag, 0) = 0
       and coalesce(h.RedFlag, 0) = 0 and coalesce(h.HasRed, 0) = 0
       and coalesce(g.CombineFlag, 0) = 1 and coalesce(g.StopFlag, 0) = 0
       and coalesce(d.Quantity, 0) - coalesce(d.OutStoreQty, 0) > 0
       and coalesce(d.PlanFlag, 0) <> 1
       and coalesce(h.DeliveryDate, h.OrderDate)::date between P_AutoCreatePlan.BeginDate::date and P_AutoCreatePlan.EndDate::date
       and strpos(d.OrderNo, coalesce(P_AutoCreatePlan.ORderNo, '')) > 0
       and strpos(coalesce(g.GoodsCode, ''), coalesce(P_AutoCreatePlan.GoodsCode, '')) > 0
     order by coalesce(h.DeliveryDate, h.OrderDate), d.OrderNo, d.SerialNo
$$;

-- The dated supply (InOutFlag 0) and demand (1) of goods, what is still open
-- on each document, by day: sales orders (the lines the connection's run
-- leaves out skipped when pExclusions), production orders' material still to
-- issue, purchase orders, production orders' goods, master plans (those of
-- pSkipPlans skipped). In date order, supply before demand.
create or replace function P_MrpEvents(pGoods citext[], pSkipPlans citext[] default null, pExclusions boolean default true)
returns table (GoodsNo citext, WorkDate timestamp, OrderName citext, OrderNo citext, InOutFlag integer, Quantity numeric)
language plpgsql as $$
begin
    perform P_MrpExclusions();
    return query
    select e.g, e.d, e.n, e.o, e.f, e.q from (
        select d.GoodsNo g, date_trunc('day', coalesce(h.DeliveryDate, h.OrderDate)) d, '销售订单'::citext n,
               d.OrderNo o, 1 f, coalesce(d.Quantity, 0) - coalesce(d.OutStoreQty, 0) q
          from XSOrderDetail d join XSOrder h on h.OrderNo = d.OrderNo
         where d.GoodsNo = any(pGoods) and h.CheckFlag = 1 and coalesce(h.StopFlag, 0) = 0
           and coalesce(h.FinishFlag, 0) = 0 and coalesce(h.RedFlag, 0) = 0 and coalesce(h.HasRed, 0) = 0
           and not (pExclusions and exists (select 1 from SCMrpOrder_Temp x
                                              where x.OrderNo = d.OrderNo and x.SerialNo = d.SerialNo))
        union all
        select d.GoodsNo, date_trunc('day', h.BeginDate), '加工单领料', d.OrderNo, 1,
               coalesce(d.Quantity, 0) - coalesce(d.TakeQuantity, 0)
          from SCManuOrderDetail d join SCManuOrder h on h.OrderNo = d.OrderNo
         where d.GoodsNo = any(pGoods) and h.CheckFlag = 1 and coalesce(h.InAllFlag, 0) = 0
        union all
        select d.GoodsNo, date_trunc('day', coalesce(h.DeliveryDate, h.OrderDate)), '进货订单', d.OrderNo, 0,
               coalesce(d.Quantity, 0) - coalesce(d.InStoreQty, 0)
          from JHOrderDetail d join JHOrder h on h.OrderNo = d.OrderNo
         where d.GoodsNo = any(pGoods) and h.CheckFlag = 1 and coalesce(h.StopFlag, 0) = 0
           and coalesce(h.FinishFlag, 0) = 0 and coalesce(h.RedFlag, 0) = 0 and coalesce(h.HasRed, 0) = 0
        union all
        select h.GoodsNo, date_trunc('day', h.EndDate), '加工单', h.OrderNo, 0,
               coalesce(h.Quantity, 0) - coalesce(h.InStoreQty, 0)
          from SCManuOrder h
         where h.GoodsNo = any(pGoods) and h.CheckFlag = 1
        union all
        select h.GoodsNo, date_trunc('day', h.FinishDate), '主生产计划单', h.OrderNo, 0,
               coalesce(h.Quantity, 0) - coalesce(h.ManuQuantity, 0)
          from SCMPlan h
         where h.GoodsNo = any(pGoods) and coalesce(h.StopFlag, 0) = 0
           and not (h.OrderNo = any(coalesce(pSkipPlans, '{}'::citext[])))
    ) e
    where e.q > 0
    order by e.g, e.d, e.f, e.n, e.o;
end $$;

create or replace function P_MrpCalSCPlan(pGoodsNo citext)
returns table (WorkDate timestamp, OrderName citext, OrderNo citext, InOutFlag integer, Quantity numeric)
language sql as $$
    select e.WorkDate, e.OrderName, e.OrderNo, e.InOutFlag, e.Quantity from P_MrpEvents(array[pGoodsNo]) e
$$;

-- The planning stock of goods: their stock in the stores that count for
-- planning (MrpFlag 1).
create or replace function P_MrpStock(pGoods citext[])
returns table (GoodsNo citext, Quantity numeric) language sql stable as $$
    select c.GoodsNo, sum(coalesce(c.Quantity, 0))
      from CKCurrStore c join JBStore s on s.StoreNo = c.StoreNo
     where c.GoodsNo = any(pGoods) and coalesce(s.MrpFlag, 0) = 1
     group by c.GoodsNo
$$;

-- The sums of one goods' consolidation rows of a state dated from BeginDate
-- to EndDate by day: sales-order demand, other demand, planned receipts (the
-- opening stock and the suggestions apart), suggested production.
create or replace function P_GetTSStoreQty(pGoodsNo citext, BeginDate timestamp, EndDate timestamp, IsZhengHe integer)
returns table (OrderNeedQty numeric, OtherNeedQty numeric, PlanReciveQty numeric, SCQty numeric)
language sql stable as $$
    select coalesce(sum(b.Quantity) filter (where b.InOutFlag = 1 and b.OrderName = '销售订单'), 0),
           coalesce(sum(b.Quantity) filter (where b.InOutFlag = 1 and b.OrderName <> '销售订单'), 0),
           coalesce(sum(b.Quantity) filter (where b.InOutFlag = 0 and b.OrderName not in ('期初库存', '建议生产')), 0),
           coalesce(sum(b.Quantity) filter (where b.OrderName = '建议生产'), 0)
      from SCMrpPlanBala b
     where b.GoodsNo = pGoodsNo and coalesce(b.IsZhengHe, 0) = P_GetTSStoreQty.IsZhengHe
       and b.WorkDate::date between BeginDate::date and EndDate::date
$$;

-- The master plans open for an MRP run: audited, not stopped, with a quantity
-- not yet taken into production orders (earlier runs do not count).
create or replace function P_MrpPlanORder()
returns table (btSelect integer, PlanDate timestamp, FinishDate timestamp, OrderNo citext, GoodsNo citext,
               GoodsCode citext, GoodsName citext, Model citext, BaseUnit citext, Quantity numeric)
language sql stable as $$
    select 0, p.OrderDate, p.FinishDate, p.OrderNo, p.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit,
           coalesce(p.Quantity, 0) - coalesce(p.ManuQuantity, 0)
      from SCMPlan p left join JBGoods g on g.GoodsNo = p.GoodsNo
     where p.CheckFlag = 1 and coalesce(p.StopFlag, 0) = 0 and coalesce(p.Quantity, 0) - coalesce(p.ManuQuantity, 0) > 0
     order by p.FinishDate, p.OrderNo
$$;

-- ------------------------------------------------------------------ planning texts

-- the tree's tops: goods with components
select pg_temp.trade_text('SQLQrySCBOM', '物料清单', '报表',
    'Select a.* From (Select Distinct c.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit From JBGoodsCombine c'
    || ' Join JBGoods g On g.GoodsNo=c.GoodsNo) a');
select pg_temp.trade_fields('SQLQrySCBOM', 'GoodsNo', array['GoodsCode|成品编号|90', 'GoodsName|成品名称|160',
    'Model|规格|80', 'BaseUnit|单位|50', 'GoodsNo|商品|0']);

-- where-used: one row per component and each goods above it, over all levels
-- (LevelNo 1 its direct parent), a goods already on the path not followed
select pg_temp.trade_text('SQLQryCSCBOM', '产品结构逆向展开', '报表',
    'Select a.* From (With Recursive up(c, p, lvl, qty, total, path) As ('
    || ' Select CGoodsNo, GoodsNo, 1, Quantity, Quantity::numeric, Array[CGoodsNo, GoodsNo]::citext[] From JBGoodsCombine'
    || ' Union All Select u.c, b.GoodsNo, u.lvl + 1, b.Quantity, u.total * Coalesce(b.Quantity, 0), u.path || b.GoodsNo'
    || ' From up u Join JBGoodsCombine b On b.CGoodsNo = u.p Where Not b.GoodsNo = Any(u.path))'
    || ' Select g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, u.lvl As LevelNo, pg.GoodsCode As ParentCode,'
    || ' pg.GoodsName As ParentName, u.qty As Quantity, u.total As TotalQty'
    || ' From up u Left Join JBGoods g On g.GoodsNo = u.c Left Join JBGoods pg On pg.GoodsNo = u.p) a');
select pg_temp.trade_fields('SQLQryCSCBOM', 'GoodsCode', array['GoodsCode|半成品编号|90', 'GoodsName|半成品名称|160',
    'Model|规格|80', 'BaseUnit|单位|50', 'LevelNo|层次|50', 'ParentCode|上级编号|90', 'ParentName|上级名称|160',
    'Quantity|单位用量|80', 'TotalQty|累计用量|80']);

-- the material needs of the MRP runs, per run and netted goods
select pg_temp.trade_text('SQLQryMaterialAny', '物料需求分析', '报表',
    'Select a.* From (Select r.OrderNo, r.OrderDate, d.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit,'
    || ' Max(d.LevelNo) As LevelNo,'
    || ' Sum(Case When d.OrderName=''物料需求'' Then d.Quantity Else 0 End) As MaterialQty,'
    || ' Sum(Case When d.OrderName=''期初库存'' Then d.Quantity Else 0 End) As StQty,'
    || ' Sum(Case When d.OrderName In (''建议生产'', ''建议采购'') Then d.Quantity Else 0 End) As DiffQty,'
    || ' Case When Exists (Select 1 From JBGoodsCombine x Where x.GoodsNo=d.GoodsNo) Then ''生产'' Else ''采购'' End As KindName,'
    || ' Case When IsNull(g.StopFlag,0)=1 Then ''已停用'' Else '''' End As StopName'
    || ' From SCMrpDetail d Join SCMrp r On r.OrderNo=d.OrderNo Left Join JBGoods g On g.GoodsNo=d.GoodsNo'
    || ' Where Exists (Select 1 From SCMrpDetail o Where o.OrderNo=d.OrderNo And o.GoodsNo=d.GoodsNo And o.OrderName=''期初库存'')'
    || ' Group By r.OrderNo, r.OrderDate, d.GoodsNo, g.GoodsCode, g.GoodsName, g.Model, g.BaseUnit, g.StopFlag) a');
select pg_temp.trade_fields('SQLQryMaterialAny', 'OrderNo', array['OrderNo|单据编号|130', 'OrderDate|运算日期|135',
    'GoodsCode|商品编号|90', 'GoodsName|商品名称|160', 'Model|规格|80', 'BaseUnit|单位|50', 'LevelNo|层次|50',
    'MaterialQty|物料需求|90', 'StQty|期初库存|90', 'DiffQty|建议数量|90', 'KindName|建议|50', 'StopName|停用|60']);
