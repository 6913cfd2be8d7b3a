// Items as the tests describe them in JSON, made into the calendar's and address book's objects, and back.
"use strict";

const { AbItem, VCardPropertyEntry } = require("./address_book");
const { Alarm, Attendee, CalEvent, CalTodo, DateTime, RecurrenceInfo, TbItem, cal } = require("./lightning");

const date = (text) => (text ? DateTime.parse(text) : null);
const allDay = (text) => {
  const value = date(text);
  value.timezone = cal.dtz.floating;
  value.isDate = true;
  return value;
};

function person(description, organizer = false) {
  const attendee = new Attendee();
  Object.assign(attendee, {
    id: cal.email.prependMailTo(description.email), commonName: description.name, rsvp: "FALSE",
    role: description.role || (organizer ? "CHAIR" : "REQ-PARTICIPANT"), userType: "INDIVIDUAL",
    participationStatus: organizer ? "ACCEPTED" : "NEEDS-ACTION", isOrganizer: organizer,
  });
  return attendee;
}

function recurrence(item, description, exdates = []) {
  const rule = cal.createRecurrenceRule();
  Object.assign(rule, { type: description.type, interval: description.interval || 1, count: description.count || 0 });
  if (description.until) rule.untilDate = date(description.until);
  if (description.byday) rule.setComponent("BYDAY", description.byday);
  item.recurrenceInfo = new RecurrenceInfo();
  item.recurrenceInfo.item = item;
  item.recurrenceInfo.insertRecurrenceItemAt(rule, 0);
  for (const excluded of exdates) item.recurrenceInfo.removeOccurrenceAt(date(excluded));
}

// Each field of a description and how it lands on an event or task.
const FIELDS = {
  id: (item, value) => { item.id = value; },
  title: (item, value) => { item.title = value; },
  start: (item, value, d) => { item.startDate = d.allDay ? allDay(value) : date(value); },
  end: (item, value, d) => { item.endDate = d.allDay ? allDay(value) : date(value); },
  entry: (item, value) => { item.entryDate = date(value); },
  due: (item, value) => { item.dueDate = date(value); },
  description: (item, value) => item.setProperty("description", value),
  location: (item, value) => item.setProperty("location", value),
  priority: (item, value) => item.setProperty("PRIORITY", value),
  categories: (item, value) => item.setCategories(value),
  completed: (item, value, d) => {
    item.isCompleted = value;
    item.completedDate = value ? date(d.completedDate) : null;
  },
  alarm: (item, minutes) => {
    item.clearAlarms();
    if (minutes === null) return;
    const alarm = new Alarm();
    alarm.offset = cal.createDuration();
    alarm.offset.inSeconds = -60 * minutes;
    item.addAlarm(alarm);
  },
  attendees: (item, list) => {
    item.removeAllAttendees();
    for (const attendee of list) item.addAttendee(person(attendee));
  },
  organizer: (item, value) => { item.organizer = person(value, true); },
  recurrence: (item, value, d) => recurrence(item, value, d.exdates),
};

function apply(item, description) {
  for (const [name, value] of Object.entries(description)) {
    if (name in FIELDS) FIELDS[name](item, value, description);
  }
}

function build(target, description) {
  if (description.kind === "contact") {
    const card = new AbItem(target);
    card.primaryKey = description.id;
    return change(card, description);
  }
  const item = new TbItem(target, description.kind === "task" ? new CalTodo() : new CalEvent());
  apply(item.nativeItem, description);
  return item;
}

function change(item, description) {
  if (item instanceof AbItem) {
    const properties = item._card.vCardProperties;
    for (const [name, params, value] of description.vcard || []) {
      properties.clearValues(name);
      if (value !== null) properties.addEntry(new VCardPropertyEntry(name, params, "text", value));
    }
    return item;
  }
  apply(item.nativeItem, description);
  return item;
}

const text = (value) => (value ? value.icalString : null);

function describe(item) {
  if (item instanceof AbItem) {
    return { id: item.primaryKey, vcard: item._card.vCardProperties.toJSON(), properties: Object.fromEntries(item._card.properties) };
  }
  const native = item.nativeItem;
  const rules = native.recurrenceInfo?.getRecurrenceItems() || [];
  return {
    id: native.id,
    title: native.title,
    start: text(native.startDate),
    end: text(native.endDate),
    entry: text(native.entryDate),
    due: text(native.dueDate),
    completed: native.isTodo ? native.isCompleted : undefined,
    completedDate: text(native.completedDate),
    properties: Object.fromEntries(native.properties),
    categories: native.categories,
    alarms: native.alarms.map((alarm) => (alarm.offset ? alarm.offset.inSeconds : text(alarm.alarmDate))),
    attendees: native.attendees.map((a) => ({ email: cal.email.removeMailTo(a.id), name: a.commonName, role: a.role })),
    organizer: native.organizer ? { email: cal.email.removeMailTo(native.organizer.id), name: native.organizer.commonName } : null,
    recurrence: rules.filter((rule) => !rule.isNegative).map((rule) => ({
      type: rule.type, interval: Number(rule.interval), count: Number(rule.count), until: text(rule.untilDate), byday: rule.getComponent("BYDAY"),
    })),
    exdates: rules.filter((rule) => rule.isNegative).map((rule) => text(rule.date)),
  };
}

// Writes a tree of [tag, content] entries, where a tag may name its code page ("AirSyncBase:Type"), else
// takes its parent's, and content is text, a list of entries, or null for an empty element.
function encode(wbxml, tree, inherited = "AirSync", current = { page: "AirSync" }) {
  for (const [name, content] of tree) {
    const [page, tag] = name.includes(":") ? name.split(":") : [inherited, name];
    if (page !== current.page) {
      wbxml.switchpage(page);
      current.page = page;
    }
    if (Array.isArray(content)) {
      wbxml.otag(tag);
      encode(wbxml, content, page, current);
      wbxml.ctag();
    } else {
      wbxml.atag(tag, content ?? "");
    }
  }
}

module.exports = { build, change, describe, encode };
