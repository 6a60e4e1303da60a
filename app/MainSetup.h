#pragma once
// The main window's fixed texts.

#include <QString>

namespace mainsetup {

inline const QString kTitle = QStringLiteral("沃岚美容院管理系统");
inline const QString kExitQuestion = QStringLiteral("您确定退出本系统吗？");
inline const QString kManualMissing = QStringLiteral("操作手册不存在！");
inline const QString kSupplier = QStringLiteral(" 沃岚软件工作室  美容美发行业管理软件专业供应商");
inline const QString kOperatorPrefix = QStringLiteral(" 操作人员：");

// The caption after login.
QString caption(const QString &company);

}  // namespace mainsetup
