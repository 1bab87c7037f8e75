/*
 * Keeps the pages of tiles as compact strings and unpacks them into FrameDef records. AllFrameDefs
 * runs parse once, on its first call, and FindFrameDef searches that same list, so both hand out
 * the same objects. A tile refers to its detail page by code text, not by pointer, and the link is
 * followed with another FindFrameDef. The order of tiles within a page counts, because a tile's
 * picture is chosen by its position there.
 */
#include "shell/guide/FrameTable.h"

namespace {

// One page as it is written in the table. Both strings are split at spaces, so no name, caption or
// code may contain one, and the group mark "|" needs a space on either side.
struct RawFrame {
    const char *className;
    const char *code;
    // tiles in item order: "Name", "Name*" for a large tile, "Name:caption" for a
    // tile of its own caption, "|" starts the next group
    const char *tiles;
    // "Name>code": the tile opens the frame of that code as its detail page
    const char *details;
};

// clang-format off
const RawFrame kFrames[] = {
    {"TfrmFramSysMsg", "ZDH",
     "NJB acXTUseraa*:资料管理 nqt NKH NMobile | acJBJXC*:进销存 NJH NXS NCK Nwl | "
     "acJBXTReport*:系统和报表 NCW NReport NSC NXT",
     "NReport>BBZX NCK>CKGL NCW>CWGL NJB>JBZL NJH>CGGL NKH>KHGL nqt>QTGL NSC>SCGL Nwl>WLYX NXS>XSGL "
     "NXT>XTGL NMobile>YDHLWBG"},
    {"TfrmFramBaseInfo", "JBZL",
     "NJBCompany NJBSupplier NJBClient NJBGoods NJBStore NBarCode N70 N28* N27* NJBInitStore* NPinyin "
     "NJBImport NColorSize",
     "NJBInitStore>JBZL\\QCKCSPLR N28>JBZL\\QTZL NColorSize>JBZL\\YSCMZL N27>JBZL\\LBZL"},
    {"TfrmframType", "JBZL\\LBZL", "NJBGoodsType NJBBrand NJBSupplierType NJBClientType* NJBClientLevel", ""},
    {"TfrmframQC", "JBZL\\QCKCSPLR", "NJBInitStoreOrder NQryInitStoreTotal* NQryInitStoreDetail*", ""},
    {"TfrmframOrtherBase", "JBZL\\QTZL",
     "NJBAccount NJBPayKind NJBPayType N25* N71 NJBSetGoodsPrice NJBOtherInOut N30 N49*",
     "N25>JBZL\\QTZL\\QYZL N49>JBZL\\QTZL\\FYSRZL"},
    {"TfrmframFY", "JBZL\\QTZL\\FYSRZL", "NJBExpenseType NJBExpense", ""},
    {"TfrmframQY", "JBZL\\QTZL\\QYZL", "NJBEmployee NJBDepartment", ""},
    {"TfrmframYSCM", "JBZL\\YSCMZL", "N27 N28 NCGroup NSGroup", ""},
    {"TfrmFramJH", "CGGL", "NReport* NJHReport* NJHORder NCKBuyOrder NJHExpense NJHPay",
     "NJHReport>CGGL\\DJBB NReport>BBZX"},
    {"TfrmframJHReport", "CGGL\\DJBB", "N90 N91 N93 N94 N116 N117 N106 N107 N103 N104", ""},
    {"TfrmFramXS", "XSGL", "NXSReport* NReport* NXSOrder NCKSaleORder NXSExpense NXSPay",
     "NReport>BBZX NXSReport>XSGL\\DJBB"},
    {"TfrmframXSReport", "XSGL\\DJBB", "N97 N98 N100 N101 N119 N120 N112 N113 N109 N110", ""},
    {"TfrmFramCK", "CKGL",
     "NCKMove NCKOtherInOut NCKDepart NCKTakeMaterial NCKQryCurrStore NCKAdirice NyscmStore* objectN34* "
     "NCKLose NCKSCInStore NCKCombine NCKReport* N72*",
     "NCKTakeMaterial>CKGL\\LLTLD N72>CKGL\\PDGL NCKReport>CKGL\\DJBB"},
    {"TfrmframCKReport", "CKGL\\DJBB",
     "N122 N123 N291 N292 N126 N127 N132 N133 N129 N130 N135 N136 N138 N139 NdbdetailCS* N89*", ""},
    {"TfrmframCKLL", "CKGL\\LLTLD", "NSCTakeOrder NSCTakeReOrder N16 N17 N19 N21", ""},
    {"TfrmframPD", "CKGL\\PDGL", "NCKCheck NCKWholeCheck NCKInputCheck*", ""},
    {"TfrmFramCW", "CWGL",
     "NCWExpense NCWInCome NCWBank NCWJHExpense NCWJhPay NCWXSExpense NCWXSPay NCWReport* NReport*",
     "NCWReport>CWGL\\DJBB NReport>BBZX"},
    {"TfrmframCWReport", "CWGL\\DJBB", "N142 N143 N154 N155 N145 N146 N151 N152 N148l N149 N157 N158", ""},
    {"TfrmFramSC", "SCGL", "NSCMaterail NSCMaterBack NSCMRP NSCMacOrder NSCMain* MRP1* NSCReport*",
     "NSCMain>SCGL\\SCJH NSCReport>SCGL\\DJBB"},
    {"TfrmframSCReport", "SCGL\\DJBB", "j1 N3 N286*", ""},
    {"TfrmframSCPlan", "SCGL\\SCJH", "N9 N12 NSCMainPlanOrder NSCMpalnChange*", ""},
    {"TfrmFramKH", "KHGL", "NKHManage NKHShareClient NKHMoveClient NKHBaseData NKHReport* NReport*",
     "NKHReport>KHGL\\DJBB NReport>BBZX"},
    {"TfrmframKHReport", "KHGL\\DJBB", "N280 N299 N304 N305 N300 N309 N307 N308 N302* N303*", ""},
    {"TfrmFramPOSInfo", "QTGL",
     "NQTShop NQTShopTem NQTEmployee NQTCahier NQTSysSet N69 N56 NQTCards NQTSaleOrder NQTCardADD N75 "
     "NQTDayCollate N164* NQTCashierLog* NQTPointDoscount*",
     "N164>QTGL\\WXHYKYHQ"},
    {"TfrmframWX", "QTGL\\WXHYKYHQ", "N169 N167 N166 N170*", ""},
    {"TfrmFramReport", "BBZX",
     "NReportJH NXSOrderTotal NReportXS NReportCK NReportXSProft NReportPrice NReportFinish NReportCWIO "
     "NReportCW NReportSC NReportQT NReportBankTotal NReportBankDetail NReportMonthXS NReportStopXS "
     "NReportNewSale NOrderAllMsg",
     "NReportJH>BBZX\\CGBBTJ NXSOrderTotal>BBZX\\XSDDTJ NReportXS>BBZX\\XSBBTJ NReportCK>BBZX\\CKBBTJ "
     "NReportXSProft>BBZX\\XSMLTJ NReportPrice>BBZX\\JGGZFX NReportFinish>BBZX\\DDWCQKTJ "
     "NReportCWIO>BBZX\\SZBBTJ NReportCW>BBZX\\YSYFZTJ NReportSC>BBZX\\SCBBTJ NReportQT>BBZX\\QTPOSXSTJ"},
    {"TfrmframBBCGReport", "BBZX\\CGBBTJ", "N172 N173 N175 N176 N178 N179 N183 N181*", ""},
    {"TfrmframBBXSDDReport", "BBZX\\XSDDTJ", "N74 N75 N77 N78", ""},
    {"TfrmframBBXSReport", "BBZX\\XSBBTJ", "N203 N184 N185 N187 N188 N193* N191 N195 N190", ""},
    {"TfrmframBBCKReport", "BBZX\\CKBBTJ", "N199 N202 N214 N215 N14 N23", ""},
    {"TfrmframBBXSMLReport", "BBZX\\XSMLTJ", "N211 N221 N212 N213*", ""},
    {"TfrmframBBJGReport", "BBZX\\JGGZFX", "N255 N256", ""},
    {"TfrmframBBDDReport", "BBZX\\DDWCQKTJ", "N244 N245 N247 N248", ""},
    {"TfrmframBBSZReport", "BBZX\\SZBBTJ", "N4 N5 N7 N8", ""},
    {"TfrmframBBYSYFReport", "BBZX\\YSYFZTJ", "N206 N207 N253 N208 N252 N209 N197*", ""},
    {"TfrmframBBSCReport", "BBZX\\SCBBTJ", "acJBTile1Item1 N285 N288 N294 N295 N289*", ""},
    {"TfrmframBBQTReport", "BBZX\\QTPOSXSTJ",
     "N33 N115 N259 N260 N263* N262* N274* N265 N266 N268 N269 N273 N271* N272*", ""},
    // the WeChat tile of this page is "微信营销" (N61); its detail page lists the WeChat functions
    {"TfrmframWL", "WLYX", "N61* N63", "N61>WLYX\\WXYX"},
    {"TfrmframWLYX", "WLYX\\WXYX", "N64 N66 N65* N68 N70", ""},
    {"TfrmframYD", "YDHLWBG", "N39* PDA2 N53", "N39>YDHLWBG\\DXQF N53>YDHLWBG\\SJKHD"},
    {"TfrmframDXQF", "YDHLWBG\\DXQF", "N48* N50* N42 N47", ""},
    {"TfrmframSJKHD", "YDHLWBG\\SJKHD", "N56* N57* N54*", ""},
    {"TfrmFramXT", "XTGL",
     "acXTUserTile1Item9* NXTUser NXTChangePSW NXTChangeUeser NXTChangeAccount NXTAccountOptions "
     "NXTSetColumns NXTClearData N54 N53 NXTBackUp NXTRestore N68 N200* NXTLog*",
     ""},
    {"TfrmframFZGJ", "FZGJ", "N95 NFZAffic NFZMemory N55 NFZOA* NOASend OA3", ""},
};
// clang-format on

QList<FrameDef> parse()
{
    // Each entry is read in two passes: the tiles first, then the details, which look up tiles
    // already made. Reversing them would leave detailCode empty.
    QList<FrameDef> frames;
    for (const RawFrame &raw : kFrames) {
        FrameDef def;
        def.className = QString::fromLatin1(raw.className);
        def.code = QString::fromLatin1(raw.code);
        // The group number starts again at 0 for each page. In "ZDH" the tiles before the "|" get
        // group 0 and those after it group 1.
        int group = 0;
        // UTF-8, because tile captions may hold Chinese text; the codes and details are plain
        // ASCII and are read as Latin-1.
        const QStringList tokens = QString::fromUtf8(raw.tiles).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &token : tokens) {
            if (token == QLatin1String("|")) {
                // The mark makes no tile, so it takes up no position and the picture numbers run
                // on across groups.
                ++group;
                continue;
            }
            FrameTile tile;
            // The colon is split off before the star is looked for, so the star belongs to the
            // name part: "acJBXTReport*:系统和报表" gives the name "acJBXTReport", large, with the
            // caption "系统和报表". A star after the caption would become part of the caption.
            QString name = token.section(QLatin1Char(':'), 0, 0);
            // Empty for a token without a colon; users of the table then have to take the caption
            // from elsewhere, as firstPaintingTexts does from the menu table.
            tile.caption = token.section(QLatin1Char(':'), 1);
            if (name.endsWith(QLatin1Char('*'))) {
                tile.large = true;
                name.chop(1);
            }
            tile.name = name;
            tile.group = group;
            def.tiles.append(tile);
        }
        const QStringList details = QString::fromLatin1(raw.details).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &d : details) {
            // "N28>JBZL\QTZL" splits into the tile name "N28" and the code "JBZL\QTZL"; the
            // doubled backslash in the table is C++ escaping for a single one.
            const QString name = d.section(QLatin1Char('>'), 0, 0);
            // Names are compared with letter case and without the star, which has been chopped off
            // by now. A detail whose name matches no tile of this page is dropped without notice,
            // so a renamed tile must be renamed in both strings.
            for (FrameTile &tile : def.tiles)
                if (tile.name == name)
                    tile.detailCode = d.section(QLatin1Char('>'), 1);
        }
        frames.append(def);
    }
    return frames;
}

} // namespace

const QList<FrameDef> &AllFrameDefs()
{
    // Built on first use and then constant, so references and pointers into the list stay valid
    // until the program's static objects are destroyed.
    static const QList<FrameDef> frames = parse();
    return frames;
}

const FrameDef *FindFrameDef(const QString &code)
{
    // A linear search that returns the first match. The code must be the full path: "LBZL" does
    // not find "JBZL\LBZL". The pointer refers into the shared list and must not be deleted.
    for (const FrameDef &f : AllFrameDefs())
        if (f.code.compare(code, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}
