/*
 * Translates the shared defect labels for board cards: severityStyle() folds a style's dark and
 * light hex into one DynamicColor, classLabel() forwards its lookup.
 */
#include "defect_card_styles.h"

#include "diagnostics/bug_reports/defect_labels.h"

CardDefectStyles::Style DefectCardStyles::severityStyle(const QString &severity) const
{
    const DefectSeverityStyle style = defectSeverityStyle(severity);
    return {style.label, style.symbol, DynamicColor {style.darkHex, style.lightHex}};
}

QString DefectCardStyles::classLabel(const QString &defectClass) const
{
    return defectCategoryLabel(defectClass);
}
