/*
 * Joins the program title, version text and company name into one window caption.
 */
#include "app/MainSetup.h"

namespace mainsetup {

QString caption(const QString &company)
{
    return kTitle + QStringLiteral("6.6版     用户名称：") + company;
}

}  // namespace mainsetup
