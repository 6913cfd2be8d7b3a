// Drives the "dav" library as a sync app does: it discovers the account, keeps calendars and address books in step
// and writes through them. Usage: node dav_steps.mjs URL USER PASSWORD; prints what each step saw as one JSON
// document. A step that throws is recorded with its error and the rest go on.
//
// The library decodes every href it reads and sends it on as it is, so it can only reach names in ASCII: those
// below have blanks, and their texts hold the rest. It labels a card "application/xml" unless told otherwise, which
// the server refuses (415), so cards go with their own type.
import dav from "dav";
import { password, report, step, steps, url, username } from "./steps.mjs";

const xhr = new dav.transport.Basic(new dav.Credentials({ username, password }));

const path = (href) => new URL(href, url).pathname;
const find = (objects, name) => {
  const found = objects.find((object) => path(object.url).endsWith("/" + name));
  if (!found) throw new Error(`nothing is listed as ${name}: ${objects.map((object) => object.url).join(", ")}`);
  return found;
};
const events = (objects) => objects.map((object) => ({ url: path(object.url), etag: object.etag,
                                                       data: object.calendarData }));
const cards = (objects) => objects.map((object) => ({ url: path(object.url), etag: object.etag,
                                                      data: object.addressData }));

// A weekly series in Berlin across the change to summer time, with one instance moved and one left out.
const series = [
  "BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//dav test//EN",
  "BEGIN:VTIMEZONE", "TZID:Europe/Berlin",
  "BEGIN:DAYLIGHT", "TZOFFSETFROM:+0100", "TZOFFSETTO:+0200", "TZNAME:CEST", "DTSTART:19700329T020000",
  "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", "END:DAYLIGHT",
  "BEGIN:STANDARD", "TZOFFSETFROM:+0200", "TZOFFSETTO:+0100", "TZNAME:CET", "DTSTART:19701025T030000",
  "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", "END:STANDARD", "END:VTIMEZONE",
  "BEGIN:VEVENT", "UID:series-7@example.test", "DTSTAMP:20240101T000000Z",
  "DTSTART;TZID=Europe/Berlin:20240318T090000", "DTEND;TZID=Europe/Berlin:20240318T093000",
  "RRULE:FREQ=WEEKLY;COUNT=4", "EXDATE;TZID=Europe/Berlin:20240401T090000", "SUMMARY:Stand-up Zürich",
  "BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Stand-up", "TRIGGER:-PT10M", "END:VALARM", "END:VEVENT",
  "BEGIN:VEVENT", "UID:series-7@example.test", "DTSTAMP:20240101T000000Z",
  "RECURRENCE-ID;TZID=Europe/Berlin:20240325T090000",
  "DTSTART;TZID=Europe/Berlin:20240325T110000", "DTEND;TZID=Europe/Berlin:20240325T113000",
  "SUMMARY:Stand-up Zürich, later", "END:VEVENT",
  "END:VCALENDAR", ""].join("\r\n");
const allDay = (summary) => ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//dav test//EN", "BEGIN:VEVENT",
  "UID:holiday-8@example.test", "DTSTAMP:20240101T000000Z", "DTSTART;VALUE=DATE:20240501",
  "DTEND;VALUE=DATE:20240502", `SUMMARY:${summary}`, "END:VEVENT", "END:VCALENDAR", ""].join("\r\n");
const asCard = { contentType: "text/vcard; charset=utf-8" };
const card = (name) => ["BEGIN:VCARD", "VERSION:3.0", "UID:card-9@example.test", `FN:${name}`,
  `N:${name.split(" ").reverse().join(";")};;;`, "EMAIL;TYPE=INTERNET:bo@example.test", "END:VCARD", ""].join("\r\n");

const calendars = await step("createAccount caldav", async () => {
  const account = await dav.createAccount({ server: `${url}/dav/`, xhr, accountType: "caldav", loadObjects: true });
  return account.calendars;
});
const calendar = calendars?.find((found) => path(found.url).endsWith("/Calendar/"));
if (calendars) steps["createAccount caldav"].value = calendars.map((found) => path(found.url));

if (calendar) {
  await step("createCalendarObject", async () => {
    await dav.createCalendarObject(calendar, { filename: "stand-up%20series.ics", data: series, xhr });
    await dav.createCalendarObject(calendar, { filename: "Maifeiertag.ics", data: allDay("Tag der Arbeit"), xhr });
    return true;
  });
  await step("syncCalendar after create", async () => {
    await dav.syncCalendar(calendar, { syncMethod: "basic", xhr });
    return events(calendar.objects);
  });
  await step("listCalendarObjects in May", async () => events(await dav.listCalendarObjects(calendar, { xhr,
    filters: [{ type: "comp-filter", attrs: { name: "VCALENDAR" }, children: [{ type: "comp-filter",
      attrs: { name: "VEVENT" }, children: [{ type: "time-range",
        attrs: { start: "20240501T000000Z", end: "20240502T000000Z" } }] }] }] })));
  await step("updateCalendarObject", async () => {
    const holiday = find(calendar.objects, "Maifeiertag.ics");
    holiday.calendarData = allDay("Tag der Arbeit, frei");
    await dav.updateCalendarObject(holiday, { xhr });
    await dav.syncCalendar(calendar, { syncMethod: "basic", xhr });
    return events(calendar.objects);
  });
  await step("deleteCalendarObject", async () => {
    await dav.deleteCalendarObject(find(calendar.objects, "Maifeiertag.ics"), { xhr });
    await dav.syncCalendar(calendar, { syncMethod: "basic", xhr });
    return events(calendar.objects);
  });
}

const books = await step("createAccount carddav", async () => {
  const account = await dav.createAccount({ server: `${url}/dav/`, xhr, accountType: "carddav", loadObjects: true });
  return account.addressBooks;
});
const book = books?.find((found) => path(found.url).endsWith("/Contacts/"));
if (books) steps["createAccount carddav"].value = books.map((found) => path(found.url));

if (book) {
  await step("createCard", async () => {
    await dav.createCard(book, { filename: "bo%20mueller.vcf", data: card("Bo Müller"), xhr, ...asCard });
    await dav.syncAddressBook(book, { syncMethod: "basic", xhr });
    return cards(book.objects);
  });
  await step("updateCard", async () => {
    const bo = find(book.objects, "bo%20mueller.vcf");
    bo.addressData = card("Bo Meier");
    await dav.updateCard(bo, { xhr, ...asCard });
    await dav.syncAddressBook(book, { syncMethod: "basic", xhr });
    return cards(book.objects);
  });
  await step("deleteCard", async () => {
    await dav.deleteCard(find(book.objects, "bo%20mueller.vcf"), { xhr });
    await dav.syncAddressBook(book, { syncMethod: "basic", xhr });
    return cards(book.objects);
  });
}

report();
