#pragma once

#include "ui/rooms/ports/card_defect_styles.h"

// The defect chips of board cards as every defect view names and colours them.
class DefectCardStyles final : public CardDefectStyles
{
public:
    Style severityStyle(const QString &severity) const override;
    QString classLabel(const QString &defectClass) const override;
};
