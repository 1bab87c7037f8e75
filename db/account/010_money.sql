-- Exact money and quantities (docs/money.md). Every quantity, price, amount,
-- balance, rate and discount column is of one of these domains, so that each
-- kind of value has one scale, chosen once:
--   t_money  amounts an operator sees, pays or is owed (bills, lines, balances,
--            accounts, payments, stock values)             numeric(18,2)
--   t_price  unit prices and cost prices                   numeric(18,8)
--   t_qty    quantities, in the goods' base unit           numeric(18,4)
--   t_rate   discounts and tax rates in percent, unit
--            conversion factors, commission rates          numeric(12,6)
-- A value stored into such a column is rounded to its scale by the server's
-- numeric rounding, the rule P_Round states. NaN is refused; an infinite
-- value does not fit a numeric of fixed scale anyway.
do $$
declare
    d record;
begin
    for d in select * from (values ('t_money', 'numeric(18,2)'), ('t_price', 'numeric(18,8)'),
                                   ('t_qty', 'numeric(18,4)'), ('t_rate', 'numeric(12,6)')) v(name, type) loop
        if to_regtype(d.name) is null then
            execute format('create domain %s as %s check (value <> ''NaN'')', d.name, d.type);
        end if;
    end loop;
end $$;

-- The one rounding rule: to `scale` decimals, half away from zero (2.675 ->
-- 2.68, -2.675 -> -2.68). Where a computed value is stored (a line amount, a
-- weighted-average cost price, a discount, a tax, a unit conversion) it is
-- rounded here, to its column's scale, once. The client's qdb::Decimal::rounded
-- is the same rule; the tests hold the two against each other.
create or replace function P_Round(v numeric, scale integer) returns numeric
    language sql immutable strict parallel safe as 'select round(v, scale)';

-- n / d rounded once to `scale` decimals by the same rule: worked out on whole
-- numbers (div, mod), not from a quotient the server has rounded already at a
-- scale of its own choosing. Division by zero is an error. Null in, null out
-- (not declared strict, which would keep the server from writing the
-- expression into the statement that calls it: a cost fold would run it as a
-- function of its own for every goods, holding the goods meanwhile).
create or replace function P_RoundDiv(n numeric, d numeric, scale integer) returns numeric
    language sql immutable parallel safe as $$
    select round(sign(n) * sign(d)
                 * (div(abs(n) * 10::numeric ^ scale, abs(d))
                    + case when 2 * mod(abs(n) * 10::numeric ^ scale, abs(d)) >= abs(d) then 1 else 0 end)
                 * 10::numeric ^ (-scale), scale)
$$;
