/*
 * Turns a glyph name into a pixmap or a QIcon, from path data held in a table. The pixmap function
 * wraps the path in a small SVG, renders it at device resolution and shares the result through
 * Qt's pixmap cache. The icon function returns a QIcon over an engine that keeps the name, colour,
 * size and the mode it was built in, and draws through the pixmap function when Qt asks for a
 * picture. Before that the engine translates its colour to the theme in force, so the colour
 * handed in must come from the theme current at that moment.
 */
#include "app/ui/theme/shell_icons.h"

#include "app/services/theme_service.h"
#include "app/ui/theme/shell_theme.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QStyle>
#include <QStyleOption>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QThread>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// 24 x 24 path data of each glyph.
const QHash<QString, QString> &shellIconPaths()
{
    // Built on the first call and read-only afterwards; C++ runs this initialisation once even if
    // two threads arrive together. The entries are inserted in order, so when a name is listed
    // twice the later path replaces the earlier one: "search" ends up with the path from its
    // second entry. To change a glyph, edit the last entry of its name. The paths are filled with
    // SVG's default nonzero rule, so a hole in a shape depends on its outline running in the
    // opposite direction to the outer one.
    static const QHash<QString, QString>
        paths =
            {
                {u"dashboard"_s, u"M3 13h8V3H3v10zm0 8h8v-6H3v6zm10 0h8V11h-8v10zm0-18v6h8V3h-8z"_s},
                {u"bolt"_s,
                 u"M11 21h-1l1-7H7.5c-.58 0-.57-.32-.38-.66.19-.34.05-.08.07-.12C8.48 10.94 10.42 7.54 13 3h1l-1 7h3.5c.49 0 .56.33.47.51l-.07.15C12.96 17.55 11 21 11 21z"_s},
                {u"lightbulb"_s,
                 u"M9 21c0 .55.45 1 1 1h4c.55 0 1-.45 1-1v-1H9v1zm3-19C8.14 2 5 5.14 5 9c0 2.38 1.19 4.47 3 5.74V17c0 .55.45 1 1 1h6c.55 0 1-.45 1-1v-2.26c1.81-1.27 3-3.36 3-5.74 0-3.86-3.14-7-7-7z"_s},
                {u"outbox"_s,
                 u"M19 3H4.99C3.88 3 3 3.9 3 5v14c0 1.1.88 2 1.99 2H19c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2-2zm0 12h-4c0 1.66-1.35 3-3 3s-3-1.34-3-3H4.99V5H19v10zM8 11h2v3h4v-3h2l-4-4-4 4z"_s},
                {u"remove_circle"_s,
                 u"M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm5 11H7v-2h10v2z"_s},
                {u"check_box"_s,
                 u"M19 3H5c-1.11 0-2 .9-2 2v14c0 1.1.89 2 2 2h14c1.11 0 2-.9 2-2V5c0-1.1-.89-2-2-2zm-9 14l-5-5 1.41-1.41L10 14.17l7.59-7.59L19 8l-9 9z"_s},
                {u"check_box_outline_blank"_s,
                 u"M19 5v14H5V5h14m0-2H5c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 2h14c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2-2z"_s},
                {u"delete_forever"_s,
                 u"M6 19c0 1.1.9 2 2 2h8c1.1 0 2-.9 2-2V7H6v12zm2.46-7.12l1.41-1.41L12 12.59l2.12-2.12 1.41 1.41L13.41 14l2.12 2.12-1.41 1.41L12 15.41l-2.12 2.12-1.41-1.41L10.59 14l-2.13-2.12zM15.5 4l-1-1h-5l-1 1H5v2h14V4z"_s},
                {u"download"_s, u"M5 20h14v-2H5v2zM19 9h-4V3H9v6H5l7 7 7-7z"_s},
                {u"calendar_month"_s,
                 u"M19 4h-1V2h-2v2H8V2H6v2H5c-1.11 0-1.99.9-1.99 2L3 20a2 2 0 0 0 2 2h14c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2zm0 16H5V10h14v10zM9 14H7v-2h2v2zm4 0h-2v-2h2v2zm4 0h-2v-2h2v2zm-8 4H7v-2h2v2zm4 0h-2v-2h2v2zm4 0h-2v-2h2v2z"_s},
                {u"dashboard_customize"_s, u"M3 3h8v8H3zm10 0h8v8h-8zM3 13h8v8H3zm15 0h-2v3h-3v2h3v3h2v-3h3v-2h-3z"_s},
                {u"event_available"_s,
                 u"M16.53 11.06L15.47 10l-4.88 4.88-2.12-2.12-1.06 1.06L10.59 17l5.94-5.94zM19 3h-1V1h-2v2H8V1H6v2H5c-1.11 0-1.99.9-1.99 2L3 19a2 2 0 0 0 2 2h14c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2-2zm0 16H5V8h14v11z"_s},
                {u"people"_s,
                 u"M16 11c1.66 0 2.99-1.34 2.99-3S17.66 5 16 5c-1.66 0-3 1.34-3 3s1.34 3 3 3zm-8 0c1.66 0 2.99-1.34 2.99-3S9.66 5 8 5C6.34 5 5 6.34 5 8s1.34 3 3 3zm0 2c-2.33 0-7 1.17-7 3.5V19h14v-2.5c0-2.33-4.67-3.5-7-3.5zm8 0c-.29 0-.62.02-.97.05 1.16.84 1.97 1.97 1.97 3.45V19h6v-2.5c0-2.33-4.67-3.5-7-3.5z"_s},
                {u"accessible"_s,
                 u"M12 2a2 2 0 1 1 0 4 2 2 0 0 1 0-4zm7 11v-2c-1.54.02-3.09-.75-4.07-1.83l-1.29-1.43c-.17-.19-.38-.34-.61-.45H13c-.35-.2-.75-.3-1.19-.26C10.76 7.11 10 8.04 10 9.09V15c0 1.1.9 2 2 2h5v5h2v-5.5c0-1.1-.9-2-2-2h-3v-3.45c1.29 1.07 3.25 1.94 5 1.95zm-6.17 5c-.41 1.16-1.52 2-2.83 2-1.66 0-3-1.34-3-3 0-1.31.84-2.41 2-2.83V12.1a5 5 0 1 0 5.9 5.9h-2.07z"_s},
                {u"badge"_s,
                 u"M20 7h-5V4c0-1.1-.9-2-2-2h-2c-1.1 0-2 .9-2 2v3H4c-1.1 0-2 .9-2 2v11c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V9c0-1.1-.9-2-2-2zM9 12a1.5 1.5 0 1 1 0 3 1.5 1.5 0 0 1 0-3zm3 6H6v-.75c0-1 2-1.5 3-1.5s3 .5 3 1.5V18zm1-9h-2V4h2v5zm5 7.5h-4V15h4v1.5zm0-3h-4V12h4v1.5z"_s},
                {u"badge_outlined"_s,
                 u"M14 12h4v1.5h-4zm0 2.5h4V16h-4zM20 7h-5V4c0-1.1-.9-2-2-2h-2c-1.1 0-2 .9-2 2v3H4c-1.1 0-2 .9-2 2v11c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V9c0-1.1-.9-2-2-2zM11 4h2v5h-2V4zm9 16H4V9h5c0 1.1.9 2 2 2h2c1.1 0 2-.9 2-2h5v11zM9 15a1.5 1.5 0 1 0 0-3 1.5 1.5 0 0 0 0 3zm2.08 1.18c-.64-.28-1.34-.43-2.08-.43s-1.44.15-2.08.43A1.5 1.5 0 0 0 6 17.57V18h6v-.43c0-.6-.36-1.15-.92-1.39z"_s},
                {u"group_work"_s,
                 u"M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zM8 17.5a2.5 2.5 0 0 1 0-5 2.5 2.5 0 0 1 0 5zM9.5 8a2.5 2.5 0 0 1 5 0 2.5 2.5 0 0 1-5 0zm6.5 9.5a2.5 2.5 0 0 1 0-5 2.5 2.5 0 0 1 0 5z"_s},
                {u"beach_access"_s,
                 u"M13.13 14.56l1.43-1.43 6.44 6.44-1.43 1.43zM17.42 8.83l2.86-2.86c-3.95-3.95-10.35-3.96-14.3-.02 3.93-1.3 8.31-.25 11.44 2.88zM5.95 5.98c-3.94 3.95-3.93 10.35.02 14.3l2.86-2.86C5.7 14.29 4.65 9.91 5.95 5.98zm.02-.02l-.01.01c-.38 3.01 1.17 6.88 4.3 10.02l5.73-5.73c-3.13-3.13-7.01-4.68-10.02-4.3z"_s},
                {u"calendar_view_month"_s,
                 u"M20 4H4c-1.1 0-2 .9-2 2v12c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2zM8 11H4V6h4v5zm6 0h-4V6h4v5zm6 0h-4V6h4v5zM8 18H4v-5h4v5zm6 0h-4v-5h4v5zm6 0h-4v-5h4v5z"_s},
                {u"swap_horiz"_s, u"M6.99 11L3 15l3.99 4v-3H14v-2H6.99v-3zM21 9l-3.99-4v3H10v2h7.01v3L21 9z"_s},
                {u"assignment"_s,
                 u"M19 3h-4.18C14.4 1.84 13.3 1 12 1c-1.3 0-2.4.84-2.82 2H5c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 2h14c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2-2zm-7 0c.55 0 1 .45 1 1s-.45 1-1 1-1-.45-1-1 .45-1 1-1zm2 14H7v-2h7v2zm3-4H7v-2h10v2zm0-4H7V7h10v2z"_s},
                {u"school"_s, u"M5 13.18v4L12 21l7-3.82v-4L12 17l-7-3.82zM12 3L1 9l11 6 9-4.91V17h2V9L12 3z"_s},
                {u"verified_user"_s,
                 u"M12 1L3 5v6c0 5.55 3.84 10.74 9 12 5.16-1.26 9-6.45 9-12V5l-9-4zm-2 16l-4-4 1.41-1.41L10 14.17l6.59-6.59L18 9l-8 8z"_s},
                {u"open_in_new"_s,
                 u"M19 19H5V5h7V3H5c-1.11 0-2 .9-2 2v14c0 1.1.89 2 2 2h14c1.1 0 2-.9 2-2v-7h-2v7zM14 3v2h3.59l-9.83 9.83 1.41 1.41L19 6.41V10h2V3h-7z"_s},
                {u"link"_s,
                 u"M3.9 12c0-1.71 1.39-3.1 3.1-3.1h4V7H7c-2.76 0-5 2.24-5 5s2.24 5 5 5h4v-1.9H7c-1.71 0-3.1-1.39-3.1-3.1zM8 13h8v-2H8v2zm9-6h-4v1.9h4c1.71 0 3.1 1.39 3.1 3.1s-1.39 3.1-3.1 3.1h-4V17h4c2.76 0 5-2.24 5-5s-2.24-5-5-5z"_s},
                {u"event_note"_s,
                 u"M17 10H7v2h10v-2zm2-7h-1V1h-2v2H8V1H6v2H5c-1.11 0-1.99.9-1.99 2L3 19a2 2 0 0 0 2 2h14c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2-2zm0 16H5V8h14v11zm-5-5H7v2h7v-2z"_s},
                {u"upload_file"_s,
                 u"M14 2H6c-1.1 0-1.99.9-1.99 2L4 20c0 1.1.89 2 1.99 2H18c1.1 0 2-.9 2-2V8l-6-6zm4 18H6V4h7v5h5v11zM8 15.01l1.41 1.41L11 14.84V19h2v-4.16l1.59 1.59L16 15.01 12.01 11 8 15.01z"_s},
                {u"accessibility"_s,
                 u"M12 2c1.1 0 2 .9 2 2s-.9 2-2 2-2-.9-2-2 .9-2 2-2zm9 7h-6v13h-2v-6h-2v6H9V9H3V7h18v2z"_s},
                {u"card_membership"_s,
                 u"M20 2H4c-1.11 0-2 .89-2 2v11c0 1.11.89 2 2 2h4v5l4-2 4 2v-5h4c1.11 0 2-.89 2-2V4c0-1.11-.89-2-2-2zm0 13H4v-2h16v2zm0-5H4V4h16v6z"_s},
                {u"gavel"_s,
                 u"M1 21h12v2H1zM5.245 8.07l2.83-2.827 14.14 14.142-2.828 2.828zM12.317 1l5.657 5.656-2.83 2.83-5.654-5.66zM3.825 9.485l5.657 5.657-2.828 2.828-5.657-5.657z"_s},
                {u"campaign"_s,
                 u"M18 11v2h4v-2h-4zm-2 6.61c.96.71 2.21 1.65 3.2 2.39.4-.53.8-1.07 1.2-1.6-.99-.74-2.24-1.68-3.2-2.4-.4.54-.8 1.08-1.2 1.61zM20.4 5.6c-.4-.53-.8-1.07-1.2-1.6-.99.74-2.24 1.68-3.2 2.4.4.53.8 1.07 1.2 1.6.96-.72 2.21-1.65 3.2-2.4zM4 9c-1.1 0-2 .9-2 2v2c0 1.1.9 2 2 2h1v4h2v-4h1l5 3V6L8 9H4zm11.5 3c0-1.33-.58-2.53-1.5-3.35v6.69c.92-.81 1.5-2.01 1.5-3.34z"_s},
                {u"notes"_s, u"M3 18h12v-2H3v2zM3 6v2h18V6H3zm0 7h18v-2H3v2z"_s},
                {u"report"_s,
                 u"M15.73 3H8.27L3 8.27v7.46L8.27 21h7.46L21 15.73V8.27L15.73 3zM12 17.3c-.72 0-1.3-.58-1.3-1.3 0-.72.58-1.3 1.3-1.3.72 0 1.3.58 1.3 1.3 0 .72-.58 1.3-1.3 1.3zm1-4.3h-2V7h2v6z"_s},
                {u"checklist"_s,
                 u"M22 7h-9v2h9V7zm0 8h-9v2h9v-2zM5.54 11L2 7.46l1.41-1.41 2.12 2.12 4.24-4.24 1.41 1.41L5.54 11zm0 8L2 15.46l1.41-1.41 2.12 2.12 4.24-4.24 1.41 1.41L5.54 19z"_s},
                {u"how_to_reg"_s,
                 u"M9 17l3-2.94c-.39-.04-.68-.06-1-.06-2.67 0-8 1.34-8 4v2h9l-3-3zm2-5c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4m4.47 8.5L12 17l1.4-1.41 2.07 2.08 5.13-5.17 1.4 1.41z"_s},
                {u"receipt_long"_s,
                 u"M19.5 3.5L18 2l-1.5 1.5L15 2l-1.5 1.5L12 2l-1.5 1.5L9 2 7.5 3.5 6 2 4.5 3.5 3 2v20l1.5-1.5L6 22l1.5-1.5L9 22l1.5-1.5L12 22l1.5-1.5L15 22l1.5-1.5L18 22l1.5-1.5L21 22V2l-1.5 1.5zM19 19.09H5V4.91h14v14.18zM6 15h12v2H6zm0-4h12v2H6zm0-4h12v2H6z"_s},
                {u"bar_chart"_s, u"M5 9.2h3V19H5zM10.6 5h2.8v14h-2.8zm5.6 8H19v6h-2.8z"_s},
                {u"apartment"_s,
                 u"M17 11V3H7v4H3v14h8v-4h2v4h8V11h-4zM7 19H5v-2h2v2zm0-4H5v-2h2v2zm0-4H5V9h2v2zm4 4H9v-2h2v2zm0-4H9V9h2v2zm0-4H9V5h2v2zm4 8h-2v-2h2v2zm0-4h-2V9h2v2zm0-4h-2V5h2v2zm4 12h-2v-2h2v2zm0-4h-2v-2h2v2z"_s},
                {u"cloud_upload"_s,
                 u"M19.35 10.04C18.67 6.59 15.64 4 12 4 9.11 4 6.6 5.64 5.35 8.04 2.34 8.36 0 10.91 0 14c0 3.31 2.69 6 6 6h13c2.76 0 5-2.24 5-5 0-2.64-2.05-4.78-4.65-4.96zM14 13v4h-4v-4H7l5-5 5 5h-3z"_s},
                {u"schedule"_s,
                 u"M11.99 2C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 2zM12 20c-4.42 0-8-3.58-8-8s3.58-8 8-8 8 3.58 8 8-3.58 8-8 8zm.5-13H11v6l5.25 3.15.75-1.23-4.5-2.67z"_s},
                {u"payments"_s,
                 u"M19 14V6c0-1.1-.9-2-2-2H3c-1.1 0-2 .9-2 2v8c0 1.1.9 2 2 2h14c1.1 0 2-.9 2-2zm-9-1c-1.66 0-3-1.34-3-3s1.34-3 3-3 3 1.34 3 3-1.34 3-3 3zm13-6v11c0 1.1-.9 2-2 2H4v-2h17V7h2z"_s},
                {u"print"_s,
                 u"M19 8H5c-1.66 0-3 1.34-3 3v6h4v4h12v-4h4v-6c0-1.66-1.34-3-3-3zm-3 11H8v-5h8v5zm3-7c-.55 0-1-.45-1-1s.45-1 1-1 1 .45 1 1-.45 1-1 1zm-1-9H6v4h12V3z"_s},
                {u"edit"_s,
                 u"M3 17.25V21h3.75L17.81 9.94l-3.75-3.75L3 17.25zM20.71 7.04a.996.996 0 0 0 0-1.41l-2.34-2.34a.996.996 0 0 0-1.41 0l-1.83 1.83 3.75 3.75 1.83-1.83z"_s},
                {u"star"_s,
                 u"M12 17.27L18.18 21l-1.64-7.03L22 9.24l-7.19-.61L12 2 9.19 8.63 2 9.24l5.46 4.73L5.82 21z"_s},
                {u"cloud_off"_s,
                 u"M19.35 10.04A7.49 7.49 0 0 0 12 4c-1.48 0-2.85.43-4.01 1.17l1.46 1.46A5.497 5.497 0 0 1 17.5 11v.5H19c1.66 0 3 1.34 3 3 0 1.13-.64 2.11-1.56 2.62l1.45 1.45C23.16 17.63 24 16.17 24 14.5c0-2.64-2.05-4.78-4.65-4.96zM3 5.27l2.75 2.74C2.56 8.15 0 10.77 0 14c0 3.31 2.69 6 6 6h11.73l2 2L21 20.73 4.27 4 3 5.27zM7.73 10l8 8H6c-2.21 0-4-1.79-4-4s1.79-4 4-4h1.73z"_s},
                {u"chevron_right"_s, u"M10 6L8.59 7.41 13.17 12l-4.58 4.59L10 18l6-6z"_s},
                {u"low_priority"_s,
                 u"M14 5h8v2h-8zm0 5.5h8v2h-8zm0 5.5h8v2h-8zM2 11.5C2 15.08 4.92 18 8.5 18H9v2l3-3-3-3v2h-.5C6.02 16 4 13.98 4 11.5S6.02 7 8.5 7H12V5H8.5C4.92 5 2 7.92 2 11.5z"_s},
                {u"business"_s,
                 u"M12 7V3H2v18h20V7H12zM6 19H4v-2h2v2zm0-4H4v-2h2v2zm0-4H4V9h2v2zm0-4H4V5h2v2zm4 12H8v-2h2v2zm0-4H8v-2h2v2zm0-4H8V9h2v2zm0-4H8V5h2v2zm10 12h-8v-2h2v-2h-2v-2h2v-2h-2V9h8v10zm-2-8h-2v2h2v-2zm0 4h-2v2h2v-2z"_s},
                {u"settings"_s,
                 u"M19.14 12.94c.04-.3.06-.61.06-.94 0-.32-.02-.64-.07-.94l2.03-1.58a.49.49 0 0 0 .12-.61l-1.92-3.32a.488.488 0 0 0-.59-.22l-2.39.96c-.5-.38-1.03-.7-1.62-.94l-.36-2.54a.484.484 0 0 0-.48-.41h-3.84c-.24 0-.43.17-.47.41l-.36 2.54c-.59.24-1.13.57-1.62.94l-2.39-.96c-.22-.08-.47 0-.59.22L2.74 8.87c-.12.21-.08.47.12.61l2.03 1.58c-.05.3-.09.63-.09.94s.02.64.07.94l-2.03 1.58a.49.49 0 0 0-.12.61l1.92 3.32c.12.22.37.29.59.22l2.39-.96c.5.38 1.03.7 1.62.94l.36 2.54c.05.24.24.41.48.41h3.84c.24 0 .44-.17.47-.41l.36-2.54c.59-.24 1.13-.56 1.62-.94l2.39.96c.22.08.47 0 .59-.22l1.92-3.32c.12-.22.07-.47-.12-.61l-2.01-1.58zM12 15.6c-1.98 0-3.6-1.62-3.6-3.6s1.62-3.6 3.6-3.6 3.6 1.62 3.6 3.6-1.62 3.6-3.6 3.6z"_s},
                {u"notifications"_s,
                 u"M12 22c1.1 0 2-.9 2-2h-4c0 1.1.89 2 2 2zm6-6v-5c0-3.07-1.64-5.64-4.5-6.32V4c0-.83-.67-1.5-1.5-1.5s-1.5.67-1.5 1.5v.68C7.63 5.36 6 7.92 6 11v5l-2 2v1h16v-1l-2-2z"_s},
                {u"logout"_s,
                 u"M17 7l-1.41 1.41L18.17 11H8v2h10.17l-2.58 2.58L17 17l5-5zM4 5h8V3H4c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 2h8v-2H4V5z"_s},
                {u"dark_mode"_s,
                 u"M12 3a9 9 0 1 0 9 9c0-.46-.04-.92-.1-1.36a5.389 5.389 0 0 1-4.4 2.26 5.403 5.403 0 0 1-3.14-9.8c-.44-.06-.9-.1-1.36-.1z"_s},
                {u"light_mode"_s,
                 u"M12 7c-2.76 0-5 2.24-5 5s2.24 5 5 5 5-2.24 5-5-2.24-5-5-5zM2 13h2c.55 0 1-.45 1-1s-.45-1-1-1H2c-.55 0-1 .45-1 1s.45 1 1 1zm18 0h2c.55 0 1-.45 1-1s-.45-1-1-1h-2c-.55 0-1 .45-1 1s.45 1 1 1zM11 2v2c0 .55.45 1 1 1s1-.45 1-1V2c0-.55-.45-1-1-1s-1 .45-1 1zm0 18v2c0 .55.45 1 1 1s1-.45 1-1v-2c0-.55-.45-1-1-1s-1 .45-1 1zM5.99 4.58a.996.996 0 0 0-1.41 0 .996.996 0 0 0 0 1.41l1.06 1.06c.39.39 1.03.39 1.41 0s.39-1.03 0-1.41L5.99 4.58zm12.37 12.37a.996.996 0 0 0-1.41 0 .996.996 0 0 0 0 1.41l1.06 1.06c.39.39 1.03.39 1.41 0a.996.996 0 0 0 0-1.41l-1.06-1.06zm1.06-10.96a.996.996 0 0 0 0-1.41.996.996 0 0 0-1.41 0l-1.06 1.06c-.39.39-.39 1.03 0 1.41s1.03.39 1.41 0l1.06-1.06zM7.05 18.36a.996.996 0 0 0 0-1.41.996.996 0 0 0-1.41 0l-1.06 1.06c-.39.39-.39 1.03 0 1.41s1.03.39 1.41 0l1.06-1.06z"_s},
                {u"menu"_s, u"M3 18h18v-2H3v2zm0-5h18v-2H3v2zm0-7v2h18V6H3z"_s},
                {u"help"_s,
                 u"M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 17h-2v-2h2v2zm2.07-7.75l-.9.92C13.45 12.9 13 13.5 13 15h-2v-.5c0-1.1.45-2.1 1.17-2.83l1.24-1.26c.37-.36.59-.86.59-1.41 0-1.1-.9-2-2-2s-2 .9-2 2H8c0-2.21 1.79-4 4-4s4 1.79 4 4c0 .88-.36 1.68-.93 2.25z"_s},
                {u"shield"_s, u"M12 1L3 5v6c0 5.55 3.84 10.74 9 12 5.16-1.26 9-6.45 9-12V5l-9-4z"_s},
                {u"email"_s,
                 u"M20 4H4c-1.1 0-1.99.9-1.99 2L2 18c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2zm0 4l-8 5-8-5V6l8 5 8-5v2z"_s},
                {u"lock"_s,
                 u"M18 8h-1V6c0-2.76-2.24-5-5-5S7 3.24 7 6v2H6c-1.1 0-2 .9-2 2v10c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2V10c0-1.1-.9-2-2-2zm-6 9c-1.1 0-2-.9-2-2s.9-2 2-2 2 .9 2 2-.9 2-2 2zm3.1-9H8.9V6c0-1.71 1.39-3.1 3.1-3.1 1.71 0 3.1 1.39 3.1 3.1v2z"_s},
                {u"visibility"_s,
                 u"M12 4.5C7 4.5 2.73 7.61 1 12c1.73 4.39 6 7.5 11 7.5s9.27-3.11 11-7.5c-1.73-4.39-6-7.5-11-7.5zM12 17c-2.76 0-5-2.24-5-5s2.24-5 5-5 5 2.24 5 5-2.24 5-5 5zm0-8c-1.66 0-3 1.34-3 3s1.34 3 3 3 3-1.34 3-3-1.34-3-3-3z"_s},
                {u"visibility_off"_s,
                 u"M12 7c2.76 0 5 2.24 5 5 0 .65-.13 1.26-.36 1.83l2.92 2.92c1.51-1.26 2.7-2.89 3.43-4.75-1.73-4.39-6-7.5-11-7.5-1.4 0-2.74.25-3.98.7l2.16 2.16C10.74 7.13 11.35 7 12 7zM2 4.27l2.28 2.28.46.46A11.804 11.804 0 0 0 1 12c1.73 4.39 6 7.5 11 7.5 1.55 0 3.03-.3 4.38-.84l.42.42L19.73 22 21 20.73 3.27 3 2 4.27zM7.53 9.8l1.55 1.55c-.05.21-.08.43-.08.65 0 1.66 1.34 3 3 3 .22 0 .44-.03.65-.08l1.55 1.55c-.67.33-1.41.53-2.2.53-2.76 0-5-2.24-5-5 0-.79.2-1.53.53-2.2zm4.31-.78l3.15 3.15.02-.16c0-1.66-1.34-3-3-3l-.17.01z"_s},
                {u"person"_s,
                 u"M12 12c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4zm0 2c-2.67 0-8 1.34-8 4v2h16v-2c0-2.66-5.33-4-8-4z"_s},
                // Staff records, address lookup.
                {u"place"_s,
                 u"M12 2C8.13 2 5 5.13 5 9c0 5.25 7 13 7 13s7-7.75 7-13c0-3.87-3.13-7-7-7zm0 9.5c-1.38 0-2.5-1.12-2.5-2.5s1.12-2.5 2.5-2.5 2.5 1.12 2.5 2.5-1.12 2.5-2.5 2.5z"_s},
                {u"search"_s,
                 u"M15.5 14h-.79l-.28-.27C15.41 12.59 16 11.11 16 9.5 16 5.91 13.09 3 9.5 3S3 5.91 3 9.5 5.91 16 9.5 16c1.61 0 3.09-.59 4.23-1.57l.27.28v.79l5 4.99L20.49 19l-4.99-5zm-6 0C7.01 14 5 11.99 5 9.5S7.01 5 9.5 5 14 7.01 14 9.5 11.99 14 9.5 14z"_s},
                {u"print"_s,
                 u"M19 8H5c-1.66 0-3 1.34-3 3v6h4v4h12v-4h4v-6c0-1.66-1.34-3-3-3zm-3 11H8v-5h8v5zm3-7c-.55 0-1-.45-1-1s.45-1 1-1 1 .45 1 1-.45 1-1 1zm-1-9H6v4h12V3z"_s},
                {u"filter_list"_s, u"M10 18h4v-2h-4v2zM3 6v2h18V6H3zm3 7h12v-2H6v2z"_s},
                {u"more_vert"_s,
                 u"M12 8c1.1 0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2zm0 2c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm0 6c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2z"_s},
                {u"phone"_s,
                 u"M6.62 10.79c1.44 2.83 3.76 5.14 6.59 6.59l2.2-2.2c.27-.27.67-.36 1.02-.24 1.12.37 2.33.57 3.57.57.55 0 1 .45 1 1V20c0 .55-.45 1-1 1-9.39 0-17-7.61-17-17 0-.55.45-1 1-1h3.5c.55 0 1 .45 1 1 0 1.25.2 2.45.57 3.57.11.35.03.74-.25 1.02l-2.2 2.2z"_s},
                {u"home"_s, u"M10 20v-6h4v6h5v-8h3L12 3 2 12h3v8z"_s},
                {u"cake"_s,
                 u"M12 6c1.11 0 2-.9 2-2 0-.38-.1-.73-.29-1.03L12 0l-1.71 2.97c-.19.3-.29.65-.29 1.03 0 1.1.9 2 2 2zm6 3h-5V7h-2v2H6c-1.66 0-3 1.34-3 3v1.54c0 1.08.88 1.96 1.96 1.96.52 0 1.02-.2 1.38-.57l2.14-2.13 2.13 2.13c.74.74 2.03.74 2.77 0l2.14-2.13 2.13 2.13c.37.37.86.57 1.38.57 1.08 0 1.96-.88 1.96-1.96V12C21 10.34 19.66 9 18 9zm-1.4 6.99l-1.07-1.07-1.08 1.07c-1.3 1.3-3.58 1.31-4.89 0l-1.07-1.07-1.09 1.07C6.75 16.64 5.88 17 4.96 17c-.73 0-1.4-.23-1.96-.61V21c0 .55.45 1 1 1h16c.55 0 1-.45 1-1v-4.61c-.56.38-1.23.61-1.96.61-.92 0-1.79-.36-2.44-1.01z"_s},
                {u"event"_s,
                 u"M17 12h-5v5h5v-5zM16 1v2H8V1H6v2H5c-1.11 0-1.99.9-1.99 2L3 19c0 1.1.89 2 2 2h14c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2-2h-1V1h-2zm3 18H5V8h14v11z"_s},
                {u"account_circle"_s,
                 u"M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 3c1.66 0 3 1.34 3 3s-1.34 3-3 3-3-1.34-3-3 1.34-3 3-3zm0 14.2c-2.5 0-4.71-1.28-6-3.22.03-1.99 4-3.08 6-3.08 1.99 0 5.97 1.09 6 3.08-1.29 1.94-3.5 3.22-6 3.22z"_s},
                {u"qr_code"_s,
                 u"M3 11h8V3H3v8zm2-6h4v4H5V5zM3 21h8v-8H3v8zm2-6h4v4H5v-4zM13 3v8h8V3h-8zm6 6h-4V5h4v4zM19 19h2v2h-2zM13 13h2v2h-2zM15 15h2v2h-2zM13 17h2v2h-2zM15 19h2v2h-2zM17 17h2v2h-2zM17 13h2v2h-2zM19 15h2v2h-2z"_s},
                {u"chat"_s,
                 u"M20 2H4c-1.1 0-1.99.9-1.99 2L2 22l4-4h14c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2zM6 9h12v2H6V9zm8 5H6v-2h8v2zm4-6H6V6h12v2z"_s},
                {u"forward_to_inbox"_s,
                 u"M20 4H4c-1.1 0-1.99.9-1.99 2L2 18c0 1.1.9 2 2 2h9v-2H4V8l8 5 8-5v5h2V6c0-1.1-.9-2-2-2zm-8 7L4 6h16l-8 5zm7 4l4 4-4 4v-3h-4v-2h4v-3z"_s},
                {u"info_outline"_s, u"M11 7h2v2h-2zm0 4h2v6h-2zm1-9C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 0-8-3.59-8-8s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8z"_s},
                {u"error_outline"_s,
                 u"M11 15h2v2h-2zm0-8h2v6h-2zm.99-5C6.47 2 2 6.48 2 12s4.47 10 9.99 10C17.52 22 22 17.52 22 12S17.52 2 11.99 2zM12 20c-4.42 0-8-3.58-8-8s3.58-8 8-8 8 3.58 8 8-3.58 8-8 8z"_s},
                {u"warning"_s, u"M1 21h22L12 2 1 21zm12-3h-2v-2h2v2zm0-4h-2v-4h2v4z"_s},
                {u"key"_s,
                 u"M12.65 10C11.83 7.67 9.61 6 7 6c-3.31 0-6 2.69-6 6s2.69 6 6 6c2.61 0 4.83-1.67 5.65-4H17v4h4v-4h2v-4H12.65zM7 14c-1.1 0-2-.9-2-2s.9-2 2-2 2 .9 2 2-.9 2-2 2z"_s},
                {u"content_copy"_s,
                 u"M16 1H4c-1.1 0-2 .9-2 2v14h2V3h12V1zm3 4H8c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 2h11c1.1 0 2-.9 2-2V7c0-1.1-.9-2-2-2zm0 16H8V7h11v14z"_s},
                {u"admin_panel_settings"_s,
                 u"M12 1L3 5v6c0 5.55 3.84 10.74 9 12 5.16-1.26 9-6.45 9-12V5l-9-4zm0 4a3 3 0 1 1 0 6 3 3 0 0 1 0-6zm0 14.2c-2.5-.8-4.6-2.6-5.6-4.9.03-1.8 3.7-2.8 5.6-2.8s5.57 1 5.6 2.8c-1 2.3-3.1 4.1-5.6 4.9z"_s},
                {u"check_circle"_s,
                 u"M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm-2 15l-5-5 1.41-1.41L10 14.17l7.59-7.59L19 8l-9 9z"_s},
                {u"check"_s, u"M9 16.17L4.83 12l-1.42 1.41L9 19 21 7l-1.41-1.41z"_s},
                {u"close"_s,
                 u"M19 6.41L17.59 5 12 10.59 6.41 5 5 6.41 10.59 12 5 17.59 6.41 19 12 13.41 17.59 19 19 17.59 13.41 12z"_s},
                {u"error"_s,
                 u"M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-2h2v2zm0-4h-2V7h2v6z"_s},
                {u"add"_s, u"M19 13h-6v6h-2v-6H5v-2h6V5h2v6h6v2z"_s},
                {u"add_circle_outline"_s,
                 u"M13 7h-2v4H7v2h4v4h2v-4h4v-2h-4V7zm-1-5C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 0-8-3.59-8-8s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8z"_s},
                {u"save"_s,
                 u"M17 3H5c-1.11 0-2 .9-2 2v14c0 1.1.89 2 2 2h14c1.1 0 2-.9 2-2V7l-4-4zm-5 16c-1.66 0-3-1.34-3-3s1.34-3 3-3 3 1.34 3 3-1.34 3-3 3zm3-10H5V5h10v4z"_s},
                {u"public"_s,
                 u"M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm-1 17.93c-3.95-.49-7-3.85-7-7.93 0-.62.08-1.21.21-1.79L9 15v1c0 1.1.9 2 2 2v1.93zm6.9-2.54c-.26-.81-1-1.39-1.9-1.39h-1v-3c0-.55-.45-1-1-1H8v-2h2c.55 0 1-.45 1-1V7h2c1.1 0 2-.9 2-2v-.41c2.93 1.19 5 4.06 5 7.41 0 2.08-.8 3.97-2.1 5.39z"_s},
                {u"delete"_s, u"M6 19c0 1.1.9 2 2 2h8c1.1 0 2-.9 2-2V7H6v12zM19 4h-3.5l-1-1h-5l-1 1H5v2h14V4z"_s},
                {u"timer_off"_s,
                 u"M19.04 4.55l-1.42 1.42a9.012 9.012 0 0 0-10.57-.49l1.46 1.46C9.53 6.35 10.73 6 12 6c3.87 0 7 3.13 7 7 0 1.27-.35 2.47-.94 3.49l1.45 1.45A8.878 8.878 0 0 0 21 13c0-2.12-.74-4.07-1.97-5.61l1.42-1.42-1.41-1.42zM15 1H9v2h6V1zm-4 8.44l2 2V8h-2v1.44zM3.02 4L1.75 5.27 4.5 8.03A8.905 8.905 0 0 0 3 13c0 4.97 4.02 9 9 9 1.84 0 3.55-.55 4.98-1.5l2.5 2.5 1.27-1.27-7.71-7.71L3.02 4zM12 20c-3.87 0-7-3.13-7-7 0-1.28.35-2.48.95-3.52l9.56 9.56c-1.03.61-2.23.96-3.51.96z"_s},
                {u"public_off"_s,
                 u"M11 8.17L6.49 3.66C8.07 2.61 9.96 2 12 2c5.52 0 10 4.48 10 10 0 2.04-.61 3.93-1.66 5.51l-1.46-1.46C19.59 14.87 20 13.48 20 12c0-3.35-2.07-6.22-5-7.41V5c0 1.1-.9 2-2 2h-2v1.17zm10.19 13.02l-1.41 1.41-2.27-2.27A9.91 9.91 0 0 1 12 22C6.48 22 2 17.52 2 12c0-2.04.61-3.93 1.66-5.51L1.39 4.22 2.8 2.81l18.39 18.38zM11 18c-1.1 0-2-.9-2-2v-1l-4.79-4.79C4.08 10.79 4 11.38 4 12c0 4.08 3.05 7.44 7 7.93V18z"_s},
                {u"hourglass"_s,
                 u"M6 2v6h.01L6 8.01 10 12l-4 4 .01.01H6V22h12v-5.99h-.01L18 16l-4-4 4-3.99-.01-.01H18V2H6zm10 14.5V20H8v-3.5l4-4 4 4zm-4-5l-4-4V4h8v3.5l-4 4z"_s},
                {u"backspace"_s,
                 u"M22 3H7c-.69 0-1.23.35-1.59.88L0 12l5.41 8.11c.36.53.9.89 1.59.89h15c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2-2zm-3 12.59L17.59 17 14 13.41 10.41 17 9 15.59 12.59 12 9 8.41 10.41 7 14 10.59 17.59 7 19 8.41 15.41 12 19 15.59z"_s},
                {u"inbox"_s,
                 u"M19 3H4.99c-1.11 0-1.98.89-1.98 2L3 19c0 1.1.88 2 1.99 2H19c1.1 0 2-.9 2-2V5c0-1.11-.9-2-2-2zm0 12h-4c0 1.66-1.35 3-3 3s-3-1.34-3-3H4.99V5H19v10z"_s},
                {u"search"_s,
                 u"M15.5 14h-.79l-.28-.27A6.471 6.471 0 0 0 16 9.5 6.5 6.5 0 1 0 9.5 16c1.61 0 3.09-.59 4.23-1.57l.27.28v.79l5 4.99L20.49 19l-4.99-5zm-6 0C7.01 14 5 11.99 5 9.5S7.01 5 9.5 5 14 7.01 14 9.5 11.99 14 9.5 14z"_s},
                {u"print"_s,
                 u"M19 8H5c-1.66 0-3 1.34-3 3v6h4v4h12v-4h4v-6c0-1.66-1.34-3-3-3zm-3 11H8v-5h8v5zm3-7c-.55 0-1-.45-1-1s.45-1 1-1 1 .45 1 1-.45 1-1 1zm-1-9H6v4h12V3z"_s},
                {u"filter_list"_s, u"M10 18h4v-2h-4v2zM3 6v2h18V6H3zm3 7h12v-2H6v2z"_s},
                {u"more_vert"_s,
                 u"M12 8c1.1 0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2zm0 2c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm0 6c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2z"_s},
                {u"edit"_s,
                 u"M3 17.25V21h3.75L17.81 9.94l-3.75-3.75L3 17.25zM20.71 7.04a.996.996 0 0 0 0-1.41l-2.34-2.34a.996.996 0 0 0-1.41 0l-1.83 1.83 3.75 3.75 1.83-1.83z"_s},
                {u"warning"_s, u"M1 21h22L12 2 1 21zm12-3h-2v-2h2v2zm0-4h-2v-4h2v4z"_s},
                {u"location_on"_s,
                 u"M12 2C8.13 2 5 5.13 5 9c0 5.25 7 13 7 13s7-7.75 7-13c0-3.87-3.13-7-7-7zm0 9.5a2.5 2.5 0 0 1 0-5 2.5 2.5 0 0 1 0 5z"_s},
                {u"info"_s,
                 u"M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm1 15h-2v-6h2v6zm0-8h-2V7h2v2z"_s},
                {u"my_location"_s,
                 u"M12 8c-2.21 0-4 1.79-4 4s1.79 4 4 4 4-1.79 4-4-1.79-4-4-4zm8.94 3A8.994 8.994 0 0 0 13 3.06V1h-2v2.06A8.994 8.994 0 0 0 3.06 11H1v2h2.06A8.994 8.994 0 0 0 11 20.94V23h2v-2.06A8.994 8.994 0 0 0 20.94 13H23v-2h-2.06zM12 19c-3.87 0-7-3.13-7-7s3.13-7 7-7 7 3.13 7 7-3.13 7-7 7z"_s},
                {u"location_history"_s,
                 u"M19 2H5a2 2 0 0 0-2 2v14c0 1.1.9 2 2 2h4l3 3 3-3h4c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2zm-7 3.3c1.49 0 2.7 1.21 2.7 2.7S13.49 10.7 12 10.7 9.3 9.49 9.3 8s1.21-2.7 2.7-2.7zM18 16H6v-.9c0-2 4-3.1 6-3.1s6 1.1 6 3.1v.9z"_s},
                {u"chevron_left"_s, u"M15.41 7.41L14 6l-6 6 6 6 1.41-1.41L10.83 12z"_s},
                {u"undo"_s,
                 u"M12.5 8c-2.65 0-5.05.99-6.9 2.6L2 7v9h9l-3.62-3.62c1.39-1.16 3.16-1.88 5.12-1.88 3.54 0 6.55 2.31 7.6 5.5l2.37-.78C21.08 11.03 17.15 8 12.5 8z"_s},
                {u"redo"_s,
                 u"M18.4 10.6C16.55 8.99 14.15 8 11.5 8c-4.65 0-8.58 3.03-9.96 7.22L3.9 16c1.05-3.19 4.05-5.5 7.6-5.5 1.95 0 3.73.72 5.12 1.88L13 16h9V7l-3.6 3.6z"_s},
                {u"refresh"_s,
                 u"M17.65 6.35A7.958 7.958 0 0 0 12 4c-4.42 0-7.99 3.58-7.99 8s3.57 8 7.99 8c3.73 0 6.84-2.55 7.73-6h-2.08A5.99 5.99 0 0 1 12 18c-3.31 0-6-2.69-6-6s2.69-6 6-6c1.66 0 3.14.69 4.22 1.78L13 11h7V4l-2.35 2.35z"_s},
                {u"today"_s,
                 u"M19 3h-1V1h-2v2H8V1H6v2H5c-1.11 0-1.99.9-1.99 2L3 19a2 2 0 0 0 2 2h14c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2-2zm0 16H5V8h14v11zM7 10h5v5H7z"_s},
                {u"date_range"_s,
                 u"M9 11H7v2h2v-2zm4 0h-2v2h2v-2zm4 0h-2v2h2v-2zm2-7h-1V2h-2v2H8V2H6v2H5c-1.11 0-1.99.9-1.99 2L3 20a2 2 0 0 0 2 2h14c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2zm0 16H5V9h14v11z"_s},
                {u"publish"_s, u"M5 4v2h14V4H5zm0 10h4v6h6v-6h4l-7-7-7 7z"_s},
                {u"auto_awesome"_s,
                 u"M19 9l1.25-2.75L23 5l-2.75-1.25L19 1l-1.25 2.75L15 5l2.75 1.25L19 9zm-7.5.5L9 4 6.5 9.5 1 12l5.5 2.5L9 20l2.5-5.5L17 12l-5.5-2.5zM19 15l-1.25 2.75L15 19l2.75 1.25L19 23l1.25-2.75L23 19l-2.75-1.25L19 15z"_s},
                {u"drag_indicator"_s,
                 u"M11 18c0 1.1-.9 2-2 2s-2-.9-2-2 .9-2 2-2 2 .9 2 2zm-2-8c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm0-6c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm6 4c1.1 0 2-.9 2-2s-.9-2-2-2-2 .9-2 2 .9 2 2 2zm0 2c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2zm0 6c-1.1 0-2 .9-2 2s.9 2 2 2 2-.9 2-2-.9-2-2-2z"_s},
                {u"person_add"_s,
                 u"M15 12c2.21 0 4-1.79 4-4s-1.79-4-4-4-4 1.79-4 4 1.79 4 4 4zm-9-2V7H4v3H1v2h3v3h2v-3h3v-2H6zm9 4c-2.67 0-8 1.34-8 4v2h16v-2c0-2.66-5.33-4-8-4z"_s},
                {u"arrow_back"_s, u"M20 11H7.83l5.59-5.59L12 4l-8 8 8 8 1.41-1.41L7.83 13H20v-2z"_s},
                {u"nightlight"_s,
                 u"M14 2c1.82 0 3.53.5 5 1.35-2.99 1.73-5 4.95-5 8.65s2.01 6.92 5 8.65A9.973 9.973 0 0 1 14 22C8.48 22 4 17.52 4 12S8.48 2 14 2z"_s},
                {u"bedtime"_s,
                 u"M12.34 2.02C6.59 1.82 2 6.42 2 12c0 5.52 4.48 10 10 10 3.71 0 6.93-2.02 8.66-5.02-7.51-.25-12.09-8.43-8.32-14.96z"_s},
                {u"phone_in_talk"_s,
                 u"M20 15.5c-1.25 0-2.45-.2-3.57-.57a1.02 1.02 0 0 0-1.02.24l-2.2 2.2a15.045 15.045 0 0 1-6.59-6.59l2.2-2.21a.96.96 0 0 0 .25-1A11.36 11.36 0 0 1 8.5 4c0-.55-.45-1-1-1H4c-.55 0-1 .45-1 1 0 9.39 7.61 17 17 17 .55 0 1-.45 1-1v-3.5c0-.55-.45-1-1-1zM19 12h2a9 9 0 0 0-9-9v2c3.87 0 7 3.13 7 7zm-4 0h2c0-2.76-2.24-5-5-5v2c1.66 0 3 1.34 3 3z"_s},
                {u"pause_circle_outline"_s,
                 u"M9 16h2V8H9v8zm3-14C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 0-8-3.59-8-8s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8zm1-4h2V8h-2v8z"_s},
                {u"call_split"_s,
                 u"M14 4l2.29 2.29-2.88 2.88 1.42 1.42 2.88-2.88L20 10V4zm-4 0H4v6l2.29-2.29 4.71 4.7V20h2v-8.41l-5.29-5.3z"_s},
                {u"home_work"_s,
                 u"M1 22h6v-5h4v5h6V11L9 5 1 11v11zm22-19H10v1.81l2 1.5V5h9v14h-2v2h4V3zm-5 4h-2v2h2V7zm0 4h-2v2h2v-2zm0 4h-2v2h2v-2z"_s},
                {u"help_outline"_s,
                 u"M11 18h2v-2h-2v2zm1-16C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 0-8-3.59-8-8s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8zm0-14c-2.21 0-4 1.79-4 4h2c0-1.1.9-2 2-2s2 .9 2 2c0 2-3 1.75-3 5h2c0-2.25 3-2.5 3-5 0-2.21-1.79-4-4-4z"_s},
                {u"filter_alt"_s,
                 u"M4.25 5.61C6.27 8.2 10 13 10 13v6c0 .55.45 1 1 1h2c.55 0 1-.45 1-1v-6s3.72-4.8 5.74-7.39A.998.998 0 0 0 18.95 4H5.04c-.83 0-1.3.95-.79 1.61z"_s},
                {u"radio_button_unchecked"_s,
                 u"M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.42 0-8-3.58-8-8s3.58-8 8-8 8 3.58 8 8-3.58 8-8 8z"_s},
                {u"history"_s,
                 u"M13 3c-4.97 0-9 4.03-9 9H1l3.89 3.89.07.14L9 12H6c0-3.87 3.13-7 7-7s7 3.13 7 7-3.13 7-7 7c-1.93 0-3.68-.79-4.94-2.06l-1.42 1.42C8.27 19.99 10.51 21 13 21c4.97 0 9-4.03 9-9s-4.03-9-9-9zm-1 5v5l4.28 2.54.72-1.21-3.5-2.08V8H12z"_s},
                {u"expand_less"_s, u"M12 8l-6 6 1.41 1.41L12 10.83l4.59 4.58L18 14z"_s},
                {u"expand_more"_s, u"M16.59 8.59L12 13.17 7.41 8.59 6 10l6 6 6-6z"_s},
                {u"description"_s,
                 u"M14 2H6c-1.1 0-1.99.9-1.99 2L4 20c0 1.1.89 2 1.99 2H18c1.1 0 2-.9 2-2V8l-6-6zm2 16H8v-2h8v2zm0-4H8v-2h8v2zm-3-5V3.5L18.5 9H13z"_s},
            };
    // Returned by reference to the one static table, so an iterator from one call can be compared
    // with the end from another call, as pixmap() does.
    return paths;
}
} // namespace

// Tells a caller beforehand whether pixmap() would find a path for the name or fall back to its
// dot.
bool ShellIcons::has(const QString &name)
{
    // An exact, case-sensitive match: "Home" is not found although "home" is in the table.
    return shellIconPaths().contains(name);
}

// `size` is the side in logical pixels; the bitmap itself has size times ratio pixels and carries
// the ratio, so it still takes up `size` on screen. For 24 at a ratio of 1.5 the result is 36 x 36
// pixels, laid out as 24 x 24. A kept picture is returned first; otherwise the glyph, or a dot for
// an unknown name, is drawn and stored where the cache may be used. `size` has to be positive,
// because a pixmap of no pixels cannot be painted on.
QPixmap ShellIcons::pixmap(const QString &name, const QColor &color, int size, qreal devicePixelRatio)
{
    // Rounded to whole pixels, as a fractional ratio seldom gives an exact side: 24 at 1.25 is 30,
    // while 18 at 1.25 is 22.5 and becomes 23.
    const int px = qRound(size * devicePixelRatio);
    // Drawn once per glyph, colour, size and ratio: a grid repaints the same few icons in every cell, and each
    // drawing reads an SVG. The pixmap cache belongs to the window's thread; a pixmap made elsewhere is drawn.
    const QCoreApplication *app = QCoreApplication::instance();
    // With no application object there is no thread to compare with, so the test is false and the
    // glyph is drawn without touching the cache. The pointer is checked first because the second
    // half dereferences it.
    const bool cached = app && QThread::currentThread() == app->thread();
    // Declared outside the block because the insert at the end has to use the very key that was
    // looked up here.
    QString cacheKey;
    if (cached) {
        // The key holds everything that changes the result. An opaque red "home" of 24 at ratio 2
        // gives "shellIconPixmap:home:ffff0000:48:2". The ratio is needed beside the pixel count:
        // 48 at ratio 1 and 24 at ratio 2 both have 48 pixels, but sharing one entry would show
        // one of them at the wrong logical size. Anything new that affects the drawing must be
        // added to the key, or old pictures would be returned for it.
        cacheKey = u"shellIconPixmap:%1:%2:%3:%4"_s.arg(name).arg(color.rgba(), 0, 16).arg(px).arg(devicePixelRatio);
        QPixmap kept;
        // A miss is ordinary, even for a glyph drawn before, since the cache drops entries when it
        // reaches its limit. The code below must therefore be able to draw from nothing each time.
        if (QPixmapCache::find(cacheKey, &kept))
            return kept;
    }
    // Created without a device pixel ratio, so the painter below works in plain device pixels from
    // 0 to px.
    QPixmap out(px, px);
    // A new pixmap has undefined contents. Clearing it to transparent lets the smoothed edges
    // blend with whatever the icon is later drawn over, and keeps the area around the glyph
    // see-through.
    out.fill(Qt::transparent);
    // The iterator serves both as the test for a known name and as the access to its path, which
    // saves a second lookup. The table does not change after it is built, so the iterator stays
    // valid.
    const auto found = shellIconPaths().constFind(name);
    QPainter painter(&out);
    // Smooths the round edge of the dot and the curves of the glyph, which would look jagged at
    // these small sizes.
    painter.setRenderHint(QPainter::Antialiasing);
    // An unknown name is not an error for the caller: it gets a small dot of the same colour in
    // place of the glyph, and the dot is cached under that name like any other picture.
    if (found == shellIconPaths().constEnd()) {
        // Without this the painter's default pen would add an outline around the dot in its own
        // colour.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        // The dot is centred, since 0.35 on the left, 0.3 of width and 0.35 on the right make up
        // the whole side. At 48 pixels it starts at 16.8 and is 14.4 wide.
        painter.drawEllipse(QRectF(px * 0.35, px * 0.35, px * 0.3, px * 0.3));
    } else {
        // The viewBox matches the 24 x 24 grid of the path data, so the renderer does the scaling
        // and the paths need no change for other sizes. The path is pasted unescaped between
        // single quotes, so an entry of the table must not contain a single quote or characters
        // special to XML.
        const QString svg = u"<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path fill='"_s + color.name()
                            + u"' d='"_s + *found + u"'/></svg>"_s;
        QSvgRenderer renderer(svg.toUtf8());
        // The target rectangle is given in device pixels and fills the whole bitmap. At 48 pixels
        // each unit of the 24-unit grid becomes 2 pixels, so the curves are computed at the final
        // resolution and not enlarged from a smaller picture.
        renderer.render(&painter, QRectF(0, 0, px, px));
    }
    // Ends the painting before the pixmap is changed, put in the cache and returned; a pixmap
    // should not be altered or shared while a painter is still active on it.
    painter.end();
    // Set after the drawing on purpose. On a pixmap that already has a ratio of 2 the painter
    // would work in logical units, and the px-wide rectangles above would come out twice as large
    // as the bitmap and be cut off.
    out.setDevicePixelRatio(devicePixelRatio);
    // Stored with its ratio already set, so a later hit can be returned as it is. The condition is
    // the one used for the lookup, which keeps other threads away from the cache here too.
    if (cached)
        QPixmapCache::insert(cacheKey, out);
    return out;
}

namespace {

// Every colour role of the theme, in the order a colour shared by two roles is read as the first.
using ShellColourRole = QColor ShellColors::*;
// Member pointers let one list read the same role from both the light and the dark palette, which
// is how shellIconColourNow() gets from a colour back to its role and on to its counterpart.
const QList<ShellColourRole> &shellColourRoles()
{
    // A role added to ShellColors has to be added here as well; otherwise an icon in that colour
    // keeps its old colour after a switch, unless another listed role has the same value. The
    // position matters for shared values: if `text` and `inkOnLight` were equal in one palette, an
    // icon built with either would be read as `text` and take the `text` colour of the other
    // palette. Moving an entry can therefore change icons already in use.
    static const QList<ShellColourRole> roles = {
        &ShellColors::text,
        &ShellColors::subdued,
        &ShellColors::primary,
        &ShellColors::onPrimary,
        &ShellColors::error,
        &ShellColors::success,
        &ShellColors::warning,
        &ShellColors::primaryContainer,
        &ShellColors::onPrimaryContainer,
        &ShellColors::onError,
        &ShellColors::errorContainer,
        &ShellColors::onErrorContainer,
        &ShellColors::background,
        &ShellColors::surface,
        &ShellColors::surfaceVariant,
        &ShellColors::sidebar,
        &ShellColors::outline,
        &ShellColors::outlineStrong,
        &ShellColors::badge,
        &ShellColors::onBadge,
        &ShellColors::inkOnLight,
        &ShellColors::inkOnStrong,
        &ShellColors::rotaLive,
        &ShellColors::rotaDraft,
        &ShellColors::rotaBlock,
        &ShellColors::rotaOk,
        &ShellColors::rotaPublish,
        &ShellColors::rotaAmber,
        &ShellColors::rotaToday,
        &ShellColors::neutral,
        &ShellColors::slate,
        &ShellColors::slateLight,
        &ShellColors::leaveSick,
        &ShellColors::leaveAnnual,
        &ShellColors::leavePending,
        &ShellColors::leaveRefused,
        &ShellColors::sickRecord,
        &ShellColors::noticeSick,
        &ShellColors::noticeAvailability,
        &ShellColors::noticeSwap,
        &ShellColors::noticeProfile,
        &ShellColors::noticeCare,
        &ShellColors::noticeTask,
        &ShellColors::noticeCompliance,
    };
    return roles;
}

/// `built`, a colour of the theme in force when the icon was made (dark or light), as the same role of the
/// theme in force now; a colour that is no role of that theme (a staff member's own colour) stays as it is.
QColor shellIconColourNow(const QColor &built, bool builtDark)
{
    // Read at each call and not stored, so the answer follows a switch made since the last
    // drawing.
    const bool dark = ThemeService::instance().isDark();
    // In the mode the icon was built in, the original colour is returned untouched and no search
    // is made. As the engine does not overwrite its stored colour, going from light to dark and
    // back gives exactly the first colour, even where two roles share a value.
    if (dark == builtDark)
        return built;
    // Both palettes are fetched once, when a first icon has to be translated, and kept for the
    // rest of the run. This spares building them on each repaint, and it relies on the two
    // palettes staying the same while the program runs.
    static const ShellColors light = ShellTheme::colors(false);
    static const ShellColors night = ShellTheme::colors(true);
    // The palette the colour was taken from, which is decided by the mode at creation and not by
    // the current one.
    const ShellColors &from = builtDark ? night : light;
    // For an icon built in light and painted in dark, `from` is the light palette and `to` the
    // dark one, so a colour equal to the light `primary` comes back as the dark `primary`.
    const ShellColors &to = dark ? night : light;
    // Searched from the front, and the first equal role wins. The comparison is on rgba(), so the
    // transparency must match too: a role's colour at half opacity equals no opaque role and is
    // not translated.
    for (const ShellColourRole role : shellColourRoles())
        if ((from.*role).rgba() == built.rgba())
            return to.*role;
    // No role has this value, so there is no counterpart to move to and the colour is kept.
    return built;
}

// The glyph drawn when it is painted, in the theme in force then: an icon made before a switch between
// light and dark shows in the new theme as soon as its widget repaints, with no call site of its own.
class ShellThemedIconEngine final : public QIconEngine
{
public:
    // `builtDark` must describe the theme `color` was taken from, because the later translation
    // starts from that palette. The size is raised to at least 1, so the engine reports a usable
    // size even when it is given 0 or a negative one.
    ShellThemedIconEngine(QString name, QColor color, int size, bool builtDark)
        : m_name(std::move(name))
        , m_color(color)
        , m_size(std::max(1, size))
        , m_builtDark(builtDark)
    {
    }

    // Draws the glyph centred in `rect`, at most as large as the size the icon was made with. The
    // on/off state is not used, so both states look the same, while the mode goes on to render().
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // The ratio comes from the device being painted on, so the same icon is sharp on screens
        // with different scaling. Without a device it counts as 1.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap shown = render(rect.size(), mode, dpr);
        // The pixmap's size is in device pixels and the painter's rectangle in logical ones, so
        // the ratio is divided out again: 36 pixels at a ratio of 1.5 become 24. Using 36 directly
        // would draw the icon half as large again.
        const QSize logical = (QSizeF(shown.size()) / shown.devicePixelRatio()).toSize();
        QRect target(QPoint(), logical);
        // render() may return less than the rectangle asked for, so the picture is placed in the
        // middle and not stretched. A 24 glyph in a 32 x 32 rectangle at the origin starts at 4
        // and leaves 4 on each side.
        target.moveCenter(rect.center());
        painter->drawPixmap(target, shown);
    }
    // Tells Qt beforehand how much of the offered space the icon will fill, so that layouts leave
    // no room for a size that is not drawn.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        // The smallest of the three keeps the glyph square, inside the offered space and no larger
        // than the icon's own size. For a size of 24, an offer of 16 x 40 gives 16 and an offer of
        // 64 x 64 gives 24.
        const int side = std::min({size.width(), size.height(), m_size});
        return QSize(side, side);
    }
    // This request carries no scale, so the picture is made at a ratio of 1 and its pixel size
    // equals its logical size.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override { return render(size, mode, 1.0); }
    // The size is taken as device pixels here, while render() expects logical ones and multiplies
    // by the ratio itself, so it has to be divided first.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // A scale of zero or below would break the division on the next line and counts as 1.
        const qreal ratio = scale > 0 ? scale : 1.0;
        // A request for 48 x 48 at a scale of 2 becomes 24 x 24, which is rendered as 48 pixels
        // again if the icon's size is at least 24. Without the division the limit would be
        // compared with 48, and an icon made for 32 would come out at 64 pixels, larger than asked
        // for.
        return render((QSizeF(size) / ratio).toSize(), mode, ratio);
    }
    // Reports the one size the icon was made with. Smaller pictures can still be requested and are
    // drawn from the path, while larger requests are held to this size.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(m_size, m_size)}; }
    // Names the kind of engine and is the same for every icon; what tells one glyph from another
    // is the key built in render().
    QString key() const override { return u"ShellThemedIcon"_s; }
    // QIcon asks for a clone when a shared icon has to become independent. The copy carries the
    // colour together with the mode it was built in, so it goes on following the theme as the
    // first one does; the new object belongs to the caller.
    QIconEngine *clone() const override { return new ShellThemedIconEngine(*this); }

private:
    // The common end of paint(), pixmap() and scaledPixmap(): it limits the size, translates the
    // colour, looks in the cache, and draws and adjusts for the mode on a miss. `wanted` is in
    // logical pixels, and the result carries `dpr` as its ratio.
    QPixmap render(const QSize &wanted, QIcon::Mode mode, qreal dpr) const
    {
        // The same limit as in actualSize(), but with a floor of 1, since an empty rectangle would
        // otherwise lead to a pixmap of no pixels. A wish for 100 x 20 with a size of 24 gives 20,
        // and 0 x 0 gives 1.
        const int side = std::max(1, std::min({wanted.width(), wanted.height(), m_size}));
        // Translated before the key is built, so the key contains the colour actually drawn. After
        // a switch between light and dark a changed colour leads to a different key, and nothing
        // has to be cleared; the old entries are found again on the way back or dropped by the
        // cache.
        const QColor colour = shellIconColourNow(m_color, m_builtDark);
        // Drawn once per glyph, colour, size and mode: repaints take it from the cache.
        const QString cacheKey =
            u"shellIcon:%1:%2:%3:%4:%5"_s.arg(m_name).arg(colour.rgba(), 0, 16).arg(side).arg(dpr).arg(int(mode));
        QPixmap out;
        // The stored picture already has its mode and ratio applied, so a hit skips both the
        // drawing and the style's work. The prefix "shellIcon:" differs from the one
        // ShellIcons::pixmap() uses, which keeps the finished pictures apart from the plain ones.
        if (QPixmapCache::find(cacheKey, &out))
            return out;
        // Goes through the cached function, so the disabled and the normal picture of one glyph
        // can start from the same drawing and the SVG need not be read for each mode.
        out = ShellIcons::pixmap(m_name, colour, side, dpr);
        // The normal mode uses the drawing as it is. Disabled, active and selected icons are
        // passed to the style, which decides how each of them looks.
        if (mode != QIcon::Normal) {
            // As Qt's own icons are: the style greys a disabled one out.
            if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
                // No widget is known at this point, so the option is filled by hand and takes the
                // application's palette, from which a style can draw the colours for its effect.
                QStyleOption option;
                option.palette = QApplication::palette();
                // The style belongs to QApplication, hence the cast above; in a program that runs
                // without one the plain glyph is used for these modes as well.
                out = app->style()->generatedIconPixmap(mode, out, &option);
                // The style hands back a pixmap of its own making, so the ratio is set again.
                // paint() divides by it, and with a ratio of 1 left on a 48-pixel picture a 24
                // icon would be drawn at double size.
                out.setDevicePixelRatio(dpr);
            }
        }
        // Stored after the style's change, under a key that includes the mode, so a greyed picture
        // cannot be returned for an enabled icon.
        QPixmapCache::insert(cacheKey, out);
        return out;
    }

    QString m_name;
    // The colour as it was given, kept unchanged; the one to draw is worked out from it at each
    // request. Storing a translated colour here would make the next translation start from the
    // wrong palette.
    QColor m_color;
    // The side in logical pixels, at least 1, and the upper limit for everything the engine draws.
    int m_size;
    // Belongs with m_color: it says in which palette that colour is to be looked up, so the two
    // may be changed only together.
    bool m_builtDark;
};

} // namespace

// Nothing is drawn here; the picture is made when the icon is first shown or asked for. An unknown
// name therefore still gives a valid icon, which shows the dot.
QIcon ShellIcons::icon(const QString &name, const QColor &color, int size)
{
    // The mode is read at this moment and taken as the one `color` belongs to. A colour fetched
    // before a switch and passed in after it would be looked up in the wrong palette, so callers
    // should read it from the theme just before the call. QIcon takes over the engine and deletes
    // it with the last icon that shares it.
    return QIcon(new ShellThemedIconEngine(name, color, size, ThemeService::instance().isDark()));
}
