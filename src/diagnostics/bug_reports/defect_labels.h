#pragma once

#include <QString>

// The display label of a defect category id: "missed_requirement" -> "Missed requirement",
// "Defect" for a blank id.
QString defectCategoryLabel(const QString &categoryId);

// How a severity is named and marked everywhere a defect shows. Ids compare exactly; anything
// unknown (a capitalised "Blocking" too) is shown as rework.
struct DefectSeverityStyle
{
    QString label;
    QString symbol; // a kit symbol name
    QString darkHex;
    QString lightHex;
    bool operator==(const DefectSeverityStyle &) const = default;
};
DefectSeverityStyle defectSeverityStyle(const QString &severityId);
