-- The manuals link to one another as the repository's .md files: in the HTML made from them
-- (scripts/windows.sh, pandoc) those links lead to the .html beside them.
function Link(link)
  if not link.target:match('^%a[%w+.-]*:') then
    link.target = (link.target:gsub('%.md$', '.html'):gsub('%.md#', '.html#'))
  end
  return link
end
