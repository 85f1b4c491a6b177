#pragma once

#include "ui/kit/tokens.h"

#include <QString>

// How a card's defect chip names and colours a defect's severity and class. The defect screens
// provide the real styles; this default calls every defect a "Defect" in the secondary ink,
// without a symbol.
class CardDefectStyles
{
public:
    struct Style
    {
        QString label;
        QString symbol; // a kit symbol, "" for none
        DynamicColor color;
    };

    CardDefectStyles() = default;
    CardDefectStyles(const CardDefectStyles &) = delete;
    CardDefectStyles &operator=(const CardDefectStyles &) = delete;
    virtual ~CardDefectStyles() = default;

    virtual Style severityStyle(const QString &severity) const
    {
        Q_UNUSED(severity)
        return {QStringLiteral("Defect"), QString(), Tokens::inkSecondary};
    }
    virtual QString classLabel(const QString &defectClass) const
    {
        Q_UNUSED(defectClass)
        return QStringLiteral("Defect");
    }

    static CardDefectStyles &none()
    {
        static CardDefectStyles plain;
        return plain;
    }
};
