-- The rows a new account set starts with: the cash-and-bank part of the chart
-- of account subjects, the two settlement accounts on it, and the two top-level
-- expense/income types (income first: the expense picker of the income
-- document starts on the first, every other on the second).

insert into JBAccountObj (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) values
('21120014', '100', '货币资金', '0', '21120014'),
('21120015', '1001', '现金', '21120014', '2112001421120015'),
('21120016', '1002', '银行存款', '21120014', '2112001421120016')
on conflict (TypeNo) do nothing;

insert into JBAccountDetail (AccSubjectNo, AccSubjectCode, AccSubjectName, TypeNo, SysFlag) values
('001', '001', '现金', '21120015', 1),
('002', '002', '工商银行', '21120016', 1)
on conflict (AccSubjectNo) do nothing;

insert into JBExpenseType (TypeNo, TypeCode, TypeName, ParentNo, AutoCode) values
('10001', '001', '收入类', '0', '10001'),
('10002', '002', '支出类', '0', '10002')
on conflict (TypeNo) do nothing;
