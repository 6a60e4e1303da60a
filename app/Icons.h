#pragma once
// The pictures of the tool bar and the navigation panel, drawn in code.

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace icons {

enum class Glyph {
    Bill,        // 消费开单
    Members,     // 会员管理
    Bell,        // 事件提醒
    Chart,       // 统计报表
    Message,     // 短信群发
    Gear,        // 系统设置
    Key,         // 更改密码
    Card,        // 用户信息
    Shift,       // 换班登录
    Power,       // 退出系统
    Tree,        // member tree
    Levels,      // card levels
    Goods,       // goods
    Star,        // points
    Staff,       // employees
    Clock,       // reminder settings, due reminders
};

QPixmap pixmap(Glyph g, int size, const QColor &colour);
QIcon icon(Glyph g, const QColor &colour);
// The tool bar's colour for each command.
QColor toolColour(Glyph g);
// The application's own icon.
QIcon appIcon();

}  // namespace icons
